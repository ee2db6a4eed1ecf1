// Reduce streams at the four factors: 7-Zip does not read the method, so
// besides our writer's streams, streams worked out by hand from PKWARE's
// description say what the bytes mean.
#include "codecs/legacy/reduce_decoder.h"

#include <gtest/gtest.h>

#include "codecs/tests/legacy_streams.h"

namespace unzip::codecs {
namespace {

using testing::LsbPacker;

constexpr uint8_t kNoFollowers[192] = {};  // 256 empty sets of 6 bits

testing::PiecewiseResult Decode(const std::vector<uint8_t>& stream, int factor, size_t size) {
  auto decoder = MakeReduceDecoder(size, factor);
  return testing::DecodeInPieces(*decoder, stream, 3, 7);
}

TEST(ReduceDecoder, DecodesStreamsInPiecesOfAnySize) {
  testing::ExpectLegacyStreamsDecode("reduce");
}

TEST(ReduceDecoder, ReadsMatchesAsDescribed) {
  // Factor 1, no followers: a, 0x90 escaped, then a match of 4 at
  // distance 2 (V 0x01), then one of 127 + 2 + 3 (V 0xff: high distance
  // bit 1, extra length byte 2) at distance 256 + 5 + 1, before the start:
  // zeros.
  auto stream = LsbPacker()
                    .Bytes(kNoFollowers)
                    .Bytes(std::vector<uint8_t>{'a', 0x90, 0x00, 0x90, 0x01, 0x01, 0x90, 0xff, 0x02,
                                                0x05, 'z'})
                    .Take();
  std::vector<uint8_t> expected = {'a', 0x90, 'a', 0x90, 'a', 0x90};
  expected.insert(expected.end(), 132, 0);
  expected.push_back('z');
  auto decoded = Decode(stream, 1, expected.size());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.bytes, expected);
}

// Sets 255 to 1 empty, set 0 = {q, r, s}; after the start (0), a 0 bit
// and the 2-bit `index`, then r whole (s has no set).
std::vector<uint8_t> SetOfThree(uint32_t index) {
  return LsbPacker()
      .Bytes(std::span(kNoFollowers).first(191))
      .Put(0, 2)
      .Put(3, 6)
      .Bytes(std::vector<uint8_t>{'q', 'r', 's'})
      .Put(0, 1)
      .Put(index, 2)
      .Put('r', 8)
      .Take();
}

TEST(ReduceDecoder, ReadsFollowerSets) {
  auto decoded = Decode(SetOfThree(2), 4, 2);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.bytes, testing::Bytes("sr"));
}

TEST(ReduceDecoder, RefusesDamagedStreams) {
  // A set of 33; an index past a set of 3.
  for (const auto& stream : {LsbPacker().Put(33, 6).Take(), SetOfThree(3)}) {
    auto decoded = Decode(stream, 2, 10);
    ASSERT_TRUE(decoded.error.has_value());
    EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat);
  }
}

TEST(ReduceDecoder, EveryEarlyEndFails) {
  ExpectEveryEarlyEndTruncated(testing::LoadLegacyStream("reduce3-runs"));
}

}  // namespace
}  // namespace unzip::codecs
