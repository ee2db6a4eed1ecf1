// Decoding speed of our bzip2, LZMA and xz decoders against libbz2 and
// liblzma on the same streams, single thread, both fed and drained in
// 64 KiB pieces as the reader does; best CPU time of a few rounds.
// Prints a Markdown table.
//   bzip2_lzma_xz_bench [--rounds N] [--megabytes M]
#include <bzlib.h>
#include <lzma.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec_bench_data.h"
#include "codecs/bzip2/bzip2_decoder.h"
#include "codecs/lzma/lzma_decoder.h"
#include "codecs/xz/xz_decoder.h"
#include "support/little_endian.h"

namespace {

using bench::Bytes;
using bench::kPiece;
using bench::Require;
using bench::RunOurs;
using bench::Seconds;

// Compresses in one call into a buffer with 2% and 1000 bytes to spare, so that data that does not
// shrink still fits: 16 MiB of input, 16777216 bytes, gets 17113760 bytes of room.
Bytes Bzip2Compress(const Bytes& data) {
  Bytes out(data.size() + data.size() / 50 + 1000);
  // Goes in as the buffer's capacity and comes back as the compressed length, which the resize
  // below relies on.
  auto size = static_cast<unsigned>(out.size());
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                    const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                    static_cast<unsigned>(data.size()), 9, 0, 0);
  Require(rc == BZ_OK, "bzip2 compression");
  out.resize(size);
  return out;
}

// Decodes the stream with libbz2 and returns the number of bytes produced, or 0 if it did not
// reach its end; Seconds then stops the run on the wrong size.
size_t Bzip2Reference(const Bytes& stream) {
  bz_stream s{};
  Require(BZ2_bzDecompressInit(&s, 0, 0) == BZ_OK, "BZ2_bzDecompressInit");
  Bytes out(kPiece);
  size_t produced = 0;
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream.data()));
  // All the input is offered at once; only the output is drained in pieces.
  s.avail_in = static_cast<unsigned>(stream.size());
  int rc = BZ_OK;
  while (rc == BZ_OK) {
    // Each pass overwrites the same buffer, since only the byte count matters.
    s.next_out = reinterpret_cast<char*>(out.data());
    s.avail_out = kPiece;
    rc = BZ2_bzDecompress(&s);
    produced += kPiece - s.avail_out;
  }
  BZ2_bzDecompressEnd(&s);
  return rc == BZ_STREAM_END ? produced : 0;
}

// Expects a decoder that was just initialised and ends it before returning, so the caller must set
// up a new one for each call.
size_t LiblzmaReference(lzma_stream& s, const Bytes& stream) {
  Bytes out(kPiece);
  size_t produced = 0;
  s.next_in = stream.data();
  s.avail_in = stream.size();
  lzma_ret rc = LZMA_OK;
  while (rc == LZMA_OK) {
    s.next_out = out.data();
    s.avail_out = kPiece;
    // LZMA_FINISH says that no more input will follow, so a truncated stream ends in an error
    // code, and the result is 0.
    rc = lzma_code(&s, LZMA_FINISH);
    produced += kPiece - s.avail_out;
  }
  lzma_end(&s);
  return rc == LZMA_STREAM_END ? produced : 0;
}

Bytes XzCompress(const Bytes& data) {
  Bytes out(data.size() + data.size() / 50 + 1000);
  // This is the write position in the buffer, not its capacity, so it must start at 0; afterwards
  // it is the length of the xz stream.
  size_t size = 0;
  Require(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(),
                                  out.data(), &size, out.size()) == LZMA_OK,
          "xz compression");
  out.resize(size);
  return out;
}

// LZMA as method 14 stores it: the .lzma header's properties, then the
// raw stream with its end marker.
Bytes LzmaCompress(const Bytes& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_stream s = LZMA_STREAM_INIT;
  // This encoder puts a 13-byte header before the payload, and the returned bytes still include
  // it; main takes the two apart.
  Require(lzma_alone_encoder(&s, &options) == LZMA_OK, "lzma_alone_encoder");
  Bytes out(data.size() + data.size() / 50 + 1000);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  // A single call has to finish the stream, so anything but LZMA_STREAM_END, such as a full
  // buffer, stops the program.
  Require(lzma_code(&s, LZMA_FINISH) == LZMA_STREAM_END, "LZMA compression");
  out.resize(s.total_out);
  lzma_end(&s);
  return out;
}

// Adapts liblzma's CRC-32, which takes the running value last, to the argument order that
// MakeXzDecoder's callback is called with.
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return lzma_crc32(bytes.data(), bytes.size(), crc);
}

// One line of the table: size is the uncompressed length in bytes, and both times are the best CPU
// seconds for decoding it once.
struct Row {
  const char* codec;
  const char* data;
  size_t size;
  double ours;
  double reference;
};

}  // namespace

int main(int argc, char** argv) {
  const auto [rounds, megabytes] = bench::ParseArguments(argc, argv);
  std::vector<Row> rows;
  for (bool text : {true, false}) {
    Bytes data = bench::MakeData(megabytes << 20, text);
    const char* kind = text ? "text" : "binary";
    Bytes bz = Bzip2Compress(data);
    // The decoder is built inside the timed function, so every round starts from a fresh one and
    // its set-up counts, as it does for the reference.
    rows.push_back({"bzip2", kind, data.size(),
                    Seconds([&] { return RunOurs(*unzip::codecs::MakeBzip2Decoder(), bz); }, rounds,
                            data.size()),
                    Seconds([&] { return Bzip2Reference(bz); }, rounds, data.size())});
    Bytes alone = LzmaCompress(data);
    unzip::codecs::LzmaStreamOptions options;
    // The .lzma header is 1 byte of properties, 4 bytes of dictionary size and 8 bytes of
    // uncompressed size, little-endian; the payload therefore starts at 13. Our decoder gets these
    // values as options and only the raw payload.
    options.properties = unzip::codecs::ParseLzmaProperties(alone[0]).value();
    options.dictionary_size = unzip::LoadLittle32(alone.data() + 1);
    options.size = data.size();
    Bytes raw(alone.begin() + 13, alone.end());
    rows.push_back(
        {"LZMA", kind, data.size(),
         Seconds([&] { return RunOurs(*unzip::codecs::MakeLzmaDecoder(options).value(), raw); },
                 rounds, data.size()),
         Seconds(
             [&] {
               // LiblzmaReference ends the stream it is given, so each round needs its own. It
               // reads the header itself and so gets the whole of alone.
               lzma_stream s = LZMA_STREAM_INIT;
               Require(lzma_alone_decoder(&s, UINT64_MAX) == LZMA_OK, "lzma_alone_decoder");
               return LiblzmaReference(s, alone);
             },
             rounds, data.size())});
    Bytes xz = XzCompress(data);
    rows.push_back({"xz", kind, data.size(),
                    Seconds([&] { return RunOurs(*unzip::codecs::MakeXzDecoder(Crc32), xz); },
                            rounds, data.size()),
                    Seconds(
                        [&] {
                          lzma_stream s = LZMA_STREAM_INIT;
                          // UINT64_MAX lifts the decoder's memory limit.
                          Require(lzma_stream_decoder(&s, UINT64_MAX, 0) == LZMA_OK,
                                  "lzma_stream_decoder");
                          return LiblzmaReference(s, xz);
                        },
                        rounds, data.size())});
  }
  std::printf("| codec | data | MiB | ours s | ours MB/s | reference s | ours / reference |\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const Row& row : rows) {
    // Sizes are shown in MiB but speeds in units of 1e6 bytes, so 16 MiB in 0.1 s prints as 168
    // MB/s. The last column divides times: 0.1 s against 0.2 s prints 0.50x, and below 1 ours is
    // faster.
    std::printf("| %s | %s | %zu | %.3f | %.0f | %.3f | %.2fx |\n", row.codec, row.data,
                row.size >> 20, row.ours, row.size / row.ours / 1e6, row.reference,
                row.ours / row.reference);
  }
  return 0;
}
