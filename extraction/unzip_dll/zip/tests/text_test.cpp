// Name encodings and the byte cursor, where the edge cases live.
#include <gtest/gtest.h>

#include "support/utf8.h"
#include "zip/byte_reader.h"
#include "zip/entry_names.h"

namespace unzip {
namespace {

TEST(TextTest, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"caf\xc3\xa9", true},
      {"\xe6\x97\xa5", true},
      {"\xf0\x9f\x98\x80", true},
      {"caf\x82", false},
      {"\xc3", false},
      {"\xc0\xaf", false},          // overlong '/': must not pass as a separator
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::IsWellFormed(c.text), c.valid) << c.text;
}

TEST(TextTest, Cp437KeepsAsciiAndMapsTheUpperHalf) {
  EXPECT_EQ(Cp437ToUtf8("a/b\x01"), "a/b\x01");  // controls stay visible to name checks
  EXPECT_EQ(Cp437ToUtf8("caf\x82 \x9c \xe1 \xff"), "café £ ß \xc2\xa0");
  EXPECT_EQ(TextToUtf8("d\xc3\xa9j\xc3\xa0"), "déjà");
  EXPECT_EQ(TextToUtf8("d\x82j\x85"), "déjà");
}

TEST(TextTest, ByteReaderFailsPastTheEndAndStaysFailed) {
  const uint8_t bytes[] = {0x50, 0x4b, 0x03, 0x04, 0xff, 0xff};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.U32(), 0x04034b50u);
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.U32(), 0u);  // only two bytes left
  EXPECT_FALSE(reader.ok());
  EXPECT_EQ(reader.U16(), 0u);
  EXPECT_FALSE(reader.ok());
  EXPECT_TRUE(reader.Take(1).empty());
}

}  // namespace
}  // namespace unzip
