// The engine's small pure pieces: patterns, case folding, folder paths,
// the listing's compression factor.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/compression_factor.h"
#include "engine/name_pattern.h"
#include "engine/options_from_record.h"

namespace unzip {
namespace {

// The factor is the percentage saved, rounded down: 3 bytes stored as 1 save 2, and 200 / 3 gives
// 66. It is 0 when nothing is saved or the data is empty, and 100 only when a non-empty file takes
// no bytes at all, so one byte left of 2^63 still gives 99.
TEST(CompressionFactor, IsExactUpToTheLargestSizes) {
  constexpr uint64_t kMax = UINT64_MAX;
  constexpr uint64_t k2e63 = uint64_t{1} << 63;
  struct Case {
    uint64_t uncompressed, compressed;
    uint32_t factor;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 5, 0},
      {1, 0, 100},
      {1, 1, 0},
      {2, 1, 50},
      {3, 1, 66},
      {100, 1, 99},
      {1000, 1001, 0},  // grew
      // Past 1.8e17, 100 times the saving no longer fits in 64 bits.
      {200'000'000'000'000'000, 100'000'000'000'000'000, 50},
      {k2e63, k2e63 / 2, 50},
      {k2e63, 1, 99},
      {k2e63 + 1, 0, 100},
      {kMax, 0, 100},
      {kMax, 1, 99},
      {kMax, kMax / 2, 50},
      {kMax, kMax / 100 * 99, 1},
      {kMax, kMax - 1, 0},
      {kMax, kMax, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompressionFactor(c.uncompressed, c.compressed), c.factor)
        << c.uncompressed << " / " << c.compressed;
  }
}

TEST(NamePattern, MatchesWildcardsSetsAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool sensitive;
    bool match;
  };
  const Case cases[] = {
      {"*.txt", "a.txt", true, true},
      {"*.txt", "dir/a.txt", true, true},
      {"*.txt", "a.txt.bak", true, false},
      {"a?c", "abc", true, true},
      {"a?c", "ac", true, false},
      {"a?c", "aéc", true, true},  // one character, two bytes
      {"[a-c]x", "bx", true, true},
      {"[a-c]x", "dx", true, false},
      {"[!a-c]x", "dx", true, true},
      {"[^a-c]x", "ax", true, false},
      {"[]]", "]", true, true},
      {"[ab", "[ab", true, true},  // unclosed: literal
      {"*", "", true, true},
      {"", "a", true, false},
      {"**a*b", "xaab", true, true},
      {"*a*b", "xaac", true, false},
      {"*.TXT", "a.txt", true, false},
      {"*.TXT", "a.txt", false, true},
      {"ÉTÉ.doc", "été.doc", false, true},
      {"ÉTÉ.doc", "été.doc", true, false},
      {"[A-C]*", "bravo", false, true},
      {"\xc0\xaa", "abc", true, false},  // an overlong '*' is no wildcard
      {"a\xc0\xaf"
       "b",
       "a/b", false, false},                    // nor an overlong '/' a separator
      {"\xe9t\xe9", "\xe9t\xe9", false, true},  // bytes that are not UTF-8 match themselves
      {"\xe9t\xe9", "été", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.name, c.sensitive), c.match)
        << c.pattern << " vs " << c.name << (c.sensitive ? "" : " (any case)");
}

TEST(NamePattern, FoldsCaseBeyondAscii) {
  EXPECT_EQ(FoldCase("ÀÉÎÕÜ-Ÿ-ŁŒ-ΣΩ-ЖЁ-abc"), "àéîõü-ÿ-łœ-σω-жё-abc");
  EXPECT_EQ(FoldCase("\xff\xfe"), "\xff\xfe");            // not UTF-8: kept as it was
  EXPECT_EQ(FoldCase("\xc9T\xc0\xaf"), "\xc9t\xc0\xaf");  // nor folded into a letter or '/'
  EXPECT_NE(FoldCase("\xc9T\xc0\xaf"), FoldCase("ét/"));
}

TEST(NormalizeFolder, GivesOurForm) {
  for (const HostRules& host : {kPosixRules, kWindowsRules}) {
    EXPECT_EQ(NormalizeFolder("", host), ".");
    EXPECT_EQ(NormalizeFolder("/", host), "/");
    EXPECT_EQ(NormalizeFolder("a/b//", host), "a/b");
  }
  EXPECT_EQ(NormalizeFolder("C:\\Program Files\\Nimbal\\", kWindowsRules),
            "C:/Program Files/Nimbal");
  EXPECT_EQ(NormalizeFolder("C:\\", kWindowsRules), "C:/");
  // A POSIX name may hold a backslash.
  EXPECT_EQ(NormalizeFolder("dir\\name", kPosixRules), "dir\\name");
}

}  // namespace
}  // namespace unzip
