/*
 * Fixes how bytes decode and code points encode under the two policies for malformed input. The
 * first test decodes each row both ways, then appends the escaped form to get the original bytes
 * back; the second feeds Append the values at the edges of each encoded length.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace unzip::utf8 {
namespace {

// Malformed input of every kind, and what each policy makes of it.
TEST(Utf8Test, MalformedSequencesByPolicy) {
  const struct {
    std::string bytes;
    std::u32string replaced;
    // A bad byte b becomes 0xDC00 + b, so 0xC3 gives 0xDCC3. These are lone surrogates, which
    // well-formed UTF-8 cannot contain, so they stay distinct from real characters.
    std::u32string escaped;
  } cases[] = {
      {"caf\xc3\xa9", U"café", U"café"},
      {"\xf0\x9f\x98\x80!", U"\U0001F600!", U"\U0001F600!"},
      {"\xc0\xaf", U"\uFFFD\uFFFD", U"\xDCC0\xDCAF"},                  // overlong '/'
      {"\xc0\xaa", U"\uFFFD\uFFFD", U"\xDCC0\xDCAA"},                  // overlong '*'
      {"\xe0\x80\xae", U"\uFFFD\uFFFD\uFFFD", U"\xDCE0\xDC80\xDCAE"},  // overlong '.'
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD", U"\xDCED\xDCA0\xDC80"},  // surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", U"\xDCF4\xDC90\xDC80\xDC80"},
      {"\xf8\x88\x80\x80\x80", std::u32string(5, 0xFFFD), U"\xDCF8\xDC88\xDC80\xDC80\xDC80"},
      {"a\xc3", U"a\uFFFD", U"a\xDCC3"},                  // cut short
      {"\xe9t\xe9", U"\uFFFDt\uFFFD", U"\xDCE9t\xDCE9"},  // Latin-1, not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes, Malformed::kReplace), c.replaced) << c.bytes;
    EXPECT_EQ(Decode(c.bytes, Malformed::kEscape), c.escaped) << c.bytes;
    // Holds because no row's input spells out U+FFFD itself; such a row would be well formed and
    // still fail here.
    EXPECT_EQ(IsWellFormed(c.bytes), c.replaced.find(kReplacement) == std::u32string::npos);
    std::string back;
    for (char32_t code : c.escaped) Append(back, code, Malformed::kEscape);
    EXPECT_EQ(back, c.bytes) << "escaped bytes go back as they were";
  }
}

TEST(Utf8Test, AppendWritesShortestFormsAndReplacesWhatIsNoCharacter) {
  // Pairs straddle each change of length: 0x7F takes one byte and 0x80 two, 0x7FF two and 0x800
  // three, 0xFFFF three and 0x10000 four.
  const struct {
    char32_t code;
    std::string replaced;
  } cases[] = {
      {U'a', "a"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0xD800, "\xef\xbf\xbd"},
      {0xDCAF, "\xef\xbf\xbd"},  // an escaped byte means nothing outside kEscape
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    std::string out;
    Append(out, c.code, Malformed::kReplace);
    EXPECT_EQ(out, c.replaced) << std::hex << static_cast<uint32_t>(c.code);
  }
}

}  // namespace
}  // namespace unzip::utf8
