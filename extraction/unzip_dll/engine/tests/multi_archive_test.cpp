// An archive path with wildcards names several archives: they are one
// update, extracted in name order, all or nothing.
#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Counts overlapping matches too, since the search resumes one character after each hit: "aa"
// occurs twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Messages reach the caller in its code page: only their ASCII part is
// compared.
class MultiArchiveTest : public EngineTest {
 protected:
  // The tests name their archives upd-1.zip and upd-2.zip, so this matches both and the digit
  // decides their order.
  std::filesystem::path Pattern() const { return work_ / "upd-*.zip"; }
};

// The archives are created in reverse, upd-2.zip before upd-1.zip, so extracting in creation order
// would fail the checks. Both also concern the folder sub, which one lists as an entry and the
// other only implies.
TEST_F(MultiArchiveTest, TwoGoodArchivesGiveTheUnionWithOneSummary) {
  Install({{"kept.txt", "old"}});
  Archive({File("b.txt", "b"), File("sub/c.txt", "c")}, "upd-2.zip", "second");
  Archive({File("a.txt", "a"), Folder("sub/")}, "upd-1.zip", "first");
  UnzipCall call(Pattern(), dest_);
  // Has the archive comments printed, which makes the order of the archives visible in the output.
  call.options.DisplayComment = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"a.txt", "a"},
                                    {"b.txt", "b"},
                                    {"kept.txt", "old"},
                                    {"sub", "<dir>"},
                                    {"sub/c.txt", "c"}}));
  // Four entries but three announcements: the folder entry sub/ is not counted. The summary
  // likewise adds up the files of both archives, 1 + 2.
  ASSERT_EQ(call.log.announced.size(), 3u);
  EXPECT_EQ(call.log.announced[0].first, "a.txt");
  const std::string& text = call.log.printed;
  EXPECT_LT(text.find("first"), text.find("second")) << text;
  EXPECT_EQ(Occurrences(text, "fichiers extraits"), 1u) << text;
  EXPECT_NE(text.find("3 fichiers extraits, 0 conserv"), std::string::npos) << text;
}

// Whatever stops the second archive, the first is not extracted either.
TEST_F(MultiArchiveTest, AFailureInAnyArchiveLeavesTheDestinationAsItWas) {
  struct Case {
    const char* label;
    std::vector<ZipItem> first, second;
    int32_t expected;
    const char* message;  // nullptr: not checked
    bool before_any_write;
  };
  // Deflated data with a false checksum can only be found out by inflating it, so this entry fails
  // during staging and not while the archives are being read.
  ZipItem bad = File("b.txt", std::string(5000, 'b'));
  bad.deflate = true;
  bad.bad_crc = true;
  const Case cases[] = {
      {"bad crc while staging the second",
       {File("a.txt", "new a"), File("lib/data.bin", "new data")},
       {File("c.txt", "c"), bad},
       UNZIP_ERROR_CHECKSUM,
       nullptr,
       false},
      {"file in the first, folder in the second",
       {File("x", "file")},
       {File("x/y.txt", "under")},
       UNZIP_ERROR_WRITE,
       "Un fichier occupe la place d'un dossier : ",
       true},
      {"folder in the first, file in the second",
       {File("x/y.txt", "under")},
       {File("x", "file")},
       UNZIP_ERROR_WRITE,
       "Un dossier occupe la place du fichier : x",
       true},
      {"empty folder entry in the first, file in the second",
       {Folder("x/")},
       {File("a.txt", "new a"), File("x", "file")},
       UNZIP_ERROR_WRITE,
       "Un dossier occupe la place du fichier : x",
       true},
  };
  // Each case starts from an empty work folder, so no archive or staged file of the previous case
  // can take part in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(work_);
    Install({{"a.txt", "old a"}, {"lib/data.bin", "old data"}});
    const Files before = Snapshot(dest_);
    Archive(c.first, "upd-1.zip");
    Archive(c.second, "upd-2.zip");
    UnzipCall call(Pattern(), dest_);
    EXPECT_EQ(call.Run(), c.expected) << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), before);
    if (c.message) {
      EXPECT_NE(call.log.printed.find(c.message), std::string::npos) << call.log.printed;
    }
    // Conflicts between paths show up before the first file is announced. The bad checksum comes
    // to light only after earlier files were staged, so there the rollback is what restores the
    // destination.
    EXPECT_EQ(call.log.announced.empty(), c.before_any_write);
  }
}

TEST_F(MultiArchiveTest, ADamagedArchiveStopsTheRunBeforeAnyWrite) {
  Install({{"a.txt", "old a"}});
  Archive({File("a.txt", "new a")}, "upd-1.zip");
  // Starts with the signature of a local header but has no central directory. The first archive is
  // valid and would replace a.txt if it were extracted before the second had been opened.
  WriteFile(work_ / "upd-2.zip", "PK\x03\x04 no archive");
  UnzipCall call(Pattern(), dest_);
  EXPECT_EQ(call.Run(), UNZIP_ERROR_FORMAT) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"a.txt", "old a"}}));
  EXPECT_TRUE(call.log.announced.empty());
}

// The second archive meets the first one's file as if it stood there.
TEST_F(MultiArchiveTest, ANameInBothArchivesKeepsTheMeaningOfOneAfterTheOther) {
  // The answer counts only in the cases that prompt. Each row expects a final content, a number of
  // questions and a summary, because a wrong decision could still leave the right content behind.
  struct Case {
    const char* label;
    int32_t overwrite, prompt, answer;
    bool installed;       // an old a.txt stands before the run
    bool second_older;    // the second entry is dated before the first
    bool newer_only;      // replace only by newer entries
    const char* content;  // a.txt afterwards
    std::size_t questions;
    const char* summary;
  };
  // one.txt and two.txt are extracted too.
  const Case cases[] = {
      {"always", 1, 0, 0, false, false, false, "2", 0, "4 fichiers extraits, 0 conserv"},
      {"never", 0, 0, 0, false, false, false, "1", 0, "3 fichiers extraits, 1 conserv"},
      {"never, installed", 0, 0, 0, true, false, false, "old", 0, "2 fichiers extraits, 2 conserv"},
      {"ask, overwrite", 0, 1, UNZIP_REPLACE_OVERWRITE, false, false, false, "2", 1,
       "4 fichiers extraits, 0 conserv"},
      {"ask, skip", 0, 1, UNZIP_REPLACE_SKIP, false, false, false, "1", 1,
       "3 fichiers extraits, 1 conserv"},
      {"newer only, second newer", 0, 0, 0, false, false, true, "2", 0,
       "4 fichiers extraits, 0 conserv"},
      {"newer only, second older", 0, 0, 0, false, true, true, "1", 0,
       "3 fichiers extraits, 1 conserv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(work_);
    if (c.installed) Install({{"a.txt", "old"}});
    // The contents tell which archive won: "1" for the first, "2" for the second, "old" for
    // neither. Below, one of the two entries gets a date one step later, the first one only if the
    // case wants the second to be older.
    ZipItem first = File("a.txt", "1");
    ZipItem second = File("a.txt", "2");
    (c.second_older ? first : second).dos_date += 1;
    Archive({first, File("one.txt", "x")}, "upd-1.zip");
    Archive({File("two.txt", "y"), second}, "upd-2.zip");
    UnzipCall call(Pattern(), dest_);
    call.options.OverWriteFiles = c.overwrite;
    call.options.PromptOverwrite = c.prompt;
    call.options.ExtractNewer = c.newer_only;
    call.log.replace_answer = c.answer;
    ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), (Files{{"a.txt", c.content}, {"one.txt", "x"}, {"two.txt", "y"}}));
    // Compares number and names at once; zero questions means an empty list. Even where a prompt
    // is allowed there is just one, since the first a.txt meets no file.
    EXPECT_EQ(call.log.replace_names, std::vector<std::string>(c.questions, "a.txt"));
    // Extracted and kept always add up to the four entries. With "always", a.txt counts as
    // extracted twice although one file results; with "never, installed", both copies count as
    // kept.
    EXPECT_NE(call.log.printed.find(c.summary), std::string::npos) << call.log.printed;
  }
}

// Each archive has its own three prompts: the first used them all, the
// second, under another password, still asks.
TEST_F(MultiArchiveTest, PasswordPromptsAreCountedPerArchive) {
  const std::filesystem::path encrypted(UNZIP_ENCRYPTED_DIR);
  std::filesystem::copy_file(encrypted / "aes256.zip", work_ / "upd-1.zip");
  std::filesystem::copy_file(encrypted / "other.zip", work_ / "upd-2.zip");
  UnzipCall call(Pattern(), dest_);
  // The third password opens the first archive and the fourth opens the second. With one count for
  // the whole run, the limit of three would be used up before the second archive could ask.
  call.log.passwords = {"a", "b", "Sesame-42", "Open-7"};
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(call.log.password_entries.size(), 4u);
  EXPECT_EQ(Snapshot(dest_).at("three.txt"), "third secret\n");
  EXPECT_EQ(Snapshot(dest_).at("one.txt"), "first secret\n");
}

}  // namespace
}  // namespace unzip::testing
