// Shrink streams of our writer (each read by 7-Zip when made) in pieces of
// any size, the codes 7-Zip reads in a way of its own, and damage.
#include "codecs/legacy/shrink_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "codecs/tests/legacy_streams.h"

namespace unzip::codecs {
namespace {

using testing::LsbPacker;

testing::PiecewiseResult DecodeCodes(const std::vector<uint32_t>& codes, size_t size) {
  LsbPacker packer;
  for (uint32_t code : codes) packer.Put(code, 9);
  auto stream = packer.Take();
  auto decoder = MakeShrinkDecoder(size);
  return testing::DecodeInPieces(*decoder, stream);
}

TEST(ShrinkDecoder, DecodesStreamsInPiecesOfAnySize) {
  testing::ExpectLegacyStreamsDecode("shrink-");
}

TEST(ShrinkDecoder, NewCodesHangOffTheLastCodeEvenWhenAClearFreedIt) {
  // a, b, 257 (ab); the clear frees 257 and 258, so c's entry takes 257
  // with the freed 257 as its prefix (never used); 258, the code about to
  // be added, repeats c. 7-Zip gives the same bytes.
  auto decoded = DecodeCodes({97, 98, 257, 256, 2, 99, 258}, 7);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.bytes, testing::Bytes("ababccc"));
}

TEST(ShrinkDecoder, RefusesStringsThroughFreedCodes) {
  const std::pair<const char*, std::vector<uint32_t>> cases[] = {
      // 257 now ends in the freed 258 (7-Zip makes up "ccc" for it).
      {"freed prefix", {97, 98, 97, 258, 256, 2, 99, 257}},
      // 257 was added with itself as prefix: a cycle.
      {"cycle", {97, 98, 257, 256, 2, 99, 258, 257}},
      // The code about to be added repeats the previous string, freed.
      {"freed previous", {97, 98, 97, 258, 256, 2, 257}},
  };
  for (const auto& [what, codes] : cases) {
    auto decoded = DecodeCodes(codes, 100);
    ASSERT_TRUE(decoded.error.has_value()) << what;
    EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat) << what;
  }
}

TEST(ShrinkDecoder, RefusesDamagedStreams) {
  const std::pair<const char*, std::vector<uint32_t>> cases[] = {
      {"first code not a byte", {300}},
      {"code not yet defined", {97, 98, 300}},
      {"unknown control code", {97, 256, 3, 98}},
  };
  for (const auto& [what, codes] : cases) {
    auto decoded = DecodeCodes(codes, 10);
    ASSERT_TRUE(decoded.error.has_value()) << what;
    EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat) << what;
  }
  // Widened past 13 bits.
  LsbPacker packer;
  packer.Put(97, 9);
  for (int width = 9; width <= 13; ++width) packer.Put(256, width).Put(1, width);
  auto stream = packer.Take();
  auto decoder = MakeShrinkDecoder(10);
  auto decoded = testing::DecodeInPieces(*decoder, stream);
  ASSERT_TRUE(decoded.error.has_value());
  EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat);
}

TEST(ShrinkDecoder, EveryEarlyEndFails) {
  ExpectEveryEarlyEndTruncated(testing::LoadLegacyStream("shrink-cleared"));
}

}  // namespace
}  // namespace unzip::codecs
