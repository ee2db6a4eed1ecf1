// Our CRC-32 against zlib's, on every length around the eight-byte steps
// and continued across arbitrary splits.
#include "codecs/shared/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "codecs/tests/deflate_samples.h"

namespace unzip::codecs {
namespace {

uint32_t ZlibCrc(uint32_t crc, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32Test, MatchesZlibOnEveryShortLengthAndOffset) {
  testing::Bytes data = testing::RandomData(4096, 7);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; length < 200; ++length) {
      auto bytes = std::span(data).subspan(offset, length);
      ASSERT_EQ(Crc32(0, bytes), ZlibCrc(0, bytes)) << offset << " " << length;
    }
  }
  EXPECT_EQ(Crc32(0, data), ZlibCrc(0, data));
}

TEST(Crc32Test, ContinuesAcrossSplits) {
  testing::Bytes data = testing::RandomData(100003, 8);
  uint32_t whole = ZlibCrc(0, data);
  for (size_t split : {size_t{1}, size_t{7}, size_t{4096}, size_t{99999}}) {
    uint32_t crc = Crc32(0, std::span(data).first(split));
    EXPECT_EQ(Crc32(crc, std::span(data).subspan(split)), whole) << split;
  }
  // The check value of the standard test string.
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(0, digits), 0xCBF43926u);
}

}  // namespace
}  // namespace unzip::codecs
