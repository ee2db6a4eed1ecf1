// xz's CRC-64 against a bit-at-a-time model of its definition, on every
// length and offset around the table's and the folding's steps, and
// continued across splits.
#include "codecs/xz/crc64.h"

#include <gtest/gtest.h>

#include <vector>

namespace unzip::codecs {
namespace {

uint64_t BitwiseCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  crc = ~crc;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xc96c5795d7870f42u & (0 - (crc & 1)));
  }
  return ~crc;
}

std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t seed = 12345;
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
  return bytes;
}

TEST(Crc64Test, MatchesTheDefinitionOnEveryLengthAndOffset) {
  auto data = Noise(70000);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length = 0; length < 300; ++length) {
      auto bytes = std::span(data).subspan(offset, length);
      ASSERT_EQ(UpdateCrc64(0, bytes), BitwiseCrc64(0, bytes)) << offset << " " << length;
    }
  }
  EXPECT_EQ(UpdateCrc64(0, data), BitwiseCrc64(0, data));
}

TEST(Crc64Test, ContinuesAcrossSplits) {
  auto data = Noise(10007);
  uint64_t whole = BitwiseCrc64(0, data);
  for (size_t split : {size_t{1}, size_t{63}, size_t{64}, size_t{4097}, size_t{10000}}) {
    uint64_t crc = UpdateCrc64(0, std::span(data).first(split));
    EXPECT_EQ(UpdateCrc64(crc, std::span(data).subspan(split)), whole) << split;
  }
  // The check value of the standard test string.
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UpdateCrc64(0, digits), 0x995dc9bbdf1939fau);
}

}  // namespace
}  // namespace unzip::codecs
