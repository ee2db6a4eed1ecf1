// libbz2 as the judge: what it compresses we decode to the same bytes, and
// on damaged streams both of us fail or both give the same bytes.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <random>

#include "bzip2_decoder.h"
#include "decode_all.h"

namespace unzip::codecs {
namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level) {
  std::vector<uint8_t> out(data.size() + data.size() / 100 + 600);
  auto size = static_cast<unsigned>(out.size());
  char none = 0;  // libbz2 wants a source even for no bytes
  char* source =
      data.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, source,
                                    static_cast<unsigned>(data.size()), level, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(size);
  return out;
}

// Null when libbz2 refuses the stream.
std::optional<std::vector<uint8_t>> ReferenceDecode(const std::vector<uint8_t>& stream,
                                                    size_t limit) {
  std::vector<uint8_t> out(limit);
  auto size = static_cast<unsigned>(out.size());
  int rc =
      BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                 static_cast<unsigned>(stream.size()), 0, 0);
  if (rc != BZ_OK) return std::nullopt;
  out.resize(size);
  return out;
}

TEST(Bzip2Oracle, DecodesWhatLibbz2Writes) {
  for (int kind = 0; kind < 3; ++kind) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{5000}, size_t{250000}}) {
      for (int level : {1, 9}) {
        auto data = testing::SampleData(kind, size, static_cast<uint32_t>(size + kind));
        auto decoder = MakeBzip2Decoder();
        auto decoded = testing::DecodeAll(*decoder, Compress(data, level), 8191, 4093);
        ASSERT_TRUE(decoded.ok()) << kind << " " << size << " " << level;
        EXPECT_EQ(decoded.bytes, data) << kind << " " << size << " " << level;
      }
    }
  }
}

TEST(Bzip2Oracle, AgreesOnDamagedStreams) {
  std::mt19937 random(12);
  auto data = testing::SampleData(0, 3000);
  auto good = Compress(data, 1);
  for (int round = 0; round < 300; ++round) {
    auto stream = good;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      stream[random() % stream.size()] ^= static_cast<uint8_t>(1 << (random() % 8));
    }
    auto reference = ReferenceDecode(stream, data.size() * 2);
    auto decoder = MakeBzip2Decoder();
    auto ours = testing::DecodeAll(*decoder, stream);
    ASSERT_EQ(ours.ok(), reference.has_value()) << round;
    if (reference) {
      EXPECT_EQ(ours.bytes, *reference) << round;
    }
  }
}

}  // namespace
}  // namespace unzip::codecs
