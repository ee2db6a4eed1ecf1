/*
 * Makes test input in two ways: seeded data that zlib can pack into raw deflate, and streams put
 * together bit by bit with BitWriter. The fixed-code helpers write through BitWriter::Code, which
 * in turn writes through Field, so bits are placed in one function.
 */
#include "codecs/tests/deflate_samples.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace unzip::codecs::testing {

Bytes MixedData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  static const char* const kWords[] = {"inflate ", "window ",    "Nimbal ",  "mise à jour ",
                                       "\n",       "0123456789", "archive ", "deflate64 "};
  Bytes out;
  while (out.size() < size) {
    uint32_t pick = random() % 10;
    // Of ten picks, five add a word, two a repeat, one a byte run and two random bytes. A repeat
    // drawn while there are at most 16 bytes becomes a run.
    if (pick < 5) {
      const char* word = kWords[random() % 8];
      out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    } else if (pick < 7 && out.size() > 16) {
      // Distances go up to 40000, past Deflate's 32 KiB window, and lengths up to 302, past its
      // longest match of 258.
      size_t distance = 1 + random() % std::min<size_t>(out.size(), 40000);
      size_t length = 3 + random() % 300;
      for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    } else if (pick < 8) {
      out.insert(out.end(), 1 + random() % 100, static_cast<uint8_t>(random()));
    } else {
      for (int i = 0; i < 20; ++i) out.push_back(static_cast<uint8_t>(random()));
    }
  }
  out.resize(size);
  return out;
}

Bytes RandomData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

Bytes ZlibDeflate(std::span<const uint8_t> data, int level, int strategy) {
  z_stream stream{};
  // Negative window bits make zlib leave out its header and checksum.
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // This bound lets a single Z_FINISH call complete the stream. The state is freed before the
  // status is checked, so the throw below doesn't leak it.
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<uint8_t*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

BitWriter& BitWriter::Field(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    // A `used_` of 0 means no byte is open, so the next bit starts a fresh zero byte. Field(1, 1)
    // and then Field(1, 2) give 0x03.
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << used_);
    used_ = (used_ + 1) % 8;
  }
  return *this;
}

BitWriter& BitWriter::Code(uint32_t code, int bits) {
  // Into an empty writer, Code(6, 3) gives 0x03 where Field(6, 3) gives 0x06.
  for (int i = bits - 1; i >= 0; --i) Field((code >> i) & 1, 1);
  return *this;
}

BitWriter& BitWriter::AlignToByte() {
  // The open byte's remaining bits stay zero; on a byte border nothing is added.
  used_ = 0;
  return *this;
}

BitWriter& BitWriter::Byte(uint8_t value) { return Field(value, 8); }

Bytes BitWriter::Finish() { return bytes_; }

// Symbol 285 becomes 0xc0 + 5 = 0xc5 in 8 bits, and 256 becomes seven zero bits. Extra bits are
// left for the caller to write.
void FixedSymbol(BitWriter& out, uint32_t symbol) {
  if (symbol < 144) {
    out.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.Code(symbol - 256, 7);
  } else {
    out.Code(0xc0 + symbol - 280, 8);
  }
}

void FixedDistance(BitWriter& out, uint32_t symbol) { out.Code(symbol, 5); }

}  // namespace unzip::codecs::testing
