#include "support/little_endian.h"

#include <gtest/gtest.h>

namespace unzip {
namespace {

// High bits set in every byte: a load that widens through int would sign-extend.
constexpr uint8_t kBytes[] = {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8};

TEST(LittleEndianTest, FirstByteIsLowestAtEveryWidth) {
  EXPECT_EQ(LoadLittle16(kBytes), 0x9281u);
  EXPECT_EQ(LoadLittle24(kBytes), 0xa39281u);
  EXPECT_EQ(LoadLittle32(kBytes), 0xb4a39281u);
  EXPECT_EQ(LoadLittle64(kBytes), 0xf8e7d6c5b4a39281u);
  const uint64_t prefixes[] = {0, 0x81, 0x9281, 0xa39281, 0xb4a39281, 0xc5b4a39281};
  for (size_t n = 0; n < std::size(prefixes); ++n) {
    EXPECT_EQ(LoadLittle(std::span(kBytes).first(n)), prefixes[n]) << n;
  }
  EXPECT_EQ(LoadLittle(kBytes), LoadLittle64(kBytes));
}

}  // namespace
}  // namespace unzip
