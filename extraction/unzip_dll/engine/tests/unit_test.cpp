// The engine's small pure pieces: patterns, case folding, the journal's
// text, folder paths.
#include <gtest/gtest.h>

#include "journal.h"
#include "name_pattern.h"
#include "options_from_record.h"

namespace unzip {
namespace {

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
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.name, c.sensitive), c.match)
        << c.pattern << " vs " << c.name << (c.sensitive ? "" : " (any case)");
}

TEST(NamePattern, FoldsCaseBeyondAscii) {
  EXPECT_EQ(FoldCase("ÀÉÎÕÜ-Ÿ-ŁŒ-ΣΩ-ЖЁ-abc"), "àéîõü-ÿ-łœ-σω-жё-abc");
  EXPECT_EQ(FoldCase("\xff\xfe"), FoldCase("\xff\xfe"));  // not UTF-8: still stable
}

TEST(Journal, TextRoundTripsAndDamageIsDetected) {
  Plan plan;
  plan.phase = JournalPhase::kCommitting;
  plan.folders = {"a", "a/b"};
  plan.files = {{"a/b/f.txt", "a/b/.t0", "a/b/.o0", true},
                {"n/x.txt", ".d0/x.txt", "", false, true},  // goes with its tree
                {"g é.txt", ".t1", ".o1", false}};
  plan.trees = {{"n", ".d0"}, {"a/m", "a/.d1"}};
  plan.leftovers = {"old/.o9"};
  std::string text = EncodePlan(plan);
  std::optional<Plan> back = DecodePlan(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->phase, plan.phase);
  EXPECT_EQ(back->folders, plan.folders);
  EXPECT_EQ(back->leftovers, plan.leftovers);
  ASSERT_EQ(back->trees.size(), 2u);
  EXPECT_EQ(back->trees[1].final_path, "a/m");
  EXPECT_EQ(back->trees[1].temp_path, "a/.d1");
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[0].final_path, "a/b/f.txt");
  EXPECT_TRUE(back->files[0].replaces);
  EXPECT_EQ(back->files[1].backup_path, ".o1");
  EXPECT_FALSE(back->files[1].replaces);

  EXPECT_FALSE(DecodePlan(text.substr(0, text.size() - 4)).has_value()) << "cut short";
  EXPECT_FALSE(DecodePlan("garbage\n").has_value());
  std::string odd = text;
  odd.replace(odd.find("committing"), 10, "halfway");
  EXPECT_FALSE(DecodePlan(odd).has_value());
}

TEST(NormalizeFolder, GivesOurForm) {
  EXPECT_EQ(NormalizeFolder(""), ".");
  EXPECT_EQ(NormalizeFolder("/"), "/");
  EXPECT_EQ(NormalizeFolder("a/b//"), "a/b");
#if NIMBAL_WINDOWS
  EXPECT_EQ(NormalizeFolder("C:\\Program Files\\Nimbal\\"), "C:/Program Files/Nimbal");
  EXPECT_EQ(NormalizeFolder("C:\\"), "C:/");
#endif
}

}  // namespace
}  // namespace unzip
