// Extraction through the public entry: layout, times, modes, messages.
#if !NIMBAL_WINDOWS
#include <sys/stat.h>
#endif

#include <chrono>

#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

TEST_F(EngineTest, ExtractsStoredAndDeflatedEntriesWithTheirFolders) {
  std::string big(300000, '\0');
  // A repeatable pattern instead of random data: byte 1 is 7919 >> 5 = 247, byte 2 is 494 cut to
  // 238.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  ZipItem deep = File("dir/sub/deep.bin", big);
  deep.deflate = true;
  // "dir" and "dir/sub" have no entry of their own and must appear because deep.bin needs them;
  // the last item is a folder by its trailing backslash alone.
  UnzipCall call(Archive({File("top.txt", "hello"), deep, Folder("empty/"), Folder("win\\dir\\")}),
                 dest_);

  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;

  EXPECT_EQ(Snapshot(dest_), (Files{{"top.txt", "hello"},
                                    {"dir", "<dir>"},
                                    {"dir/sub", "<dir>"},
                                    {"dir/sub/deep.bin", Content(big)},
                                    {"empty", "<dir>"},
                                    {"win", "<dir>"},
                                    {"win/dir", "<dir>"}}));
  // Once per file, before its data, with its size; never for folders.
  EXPECT_EQ(call.log.announced, (std::vector<std::pair<std::string, uint32_t>>{
                                    {"top.txt", 5}, {"dir/sub/deep.bin", 300000}}));
  // Five folders are created as well, yet the summary counts files.
  EXPECT_NE(call.log.printed.find("2 fichiers extraits"), std::string::npos);
  EXPECT_TRUE(call.log.printed.ends_with("\r\n"));
}

// A file's time as the system keeps it: the standard library of 32-bit
// Linux refuses times after January 2038.
std::chrono::sys_seconds ModifiedTime(const std::filesystem::path& path) {
#if NIMBAL_WINDOWS
  // The file clock has its own epoch, so the time is moved to the system clock before it is
  // compared.
  return std::chrono::time_point_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path)));
#else
  // Zeroed first, so a failed stat yields the epoch rather than garbage after the expectation is
  // reported.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return std::chrono::sys_seconds{std::chrono::seconds{info.st_mtime}};
#endif
}

TEST_F(EngineTest, SetsTheEntryTimeAndTheExecutableBit) {
  ZipItem tool = File("tool.sh", "#!/bin/sh\n");
  // Octal: the regular file type plus rwxr-xr-x. The mode of data.txt below differs by having no
  // execute bits.
  tool.unix_mode = 0100755;
  ZipItem data = File("data.txt", "x");
  data.unix_mode = 0100644;
  // Past what a 32-bit count of seconds holds.
  ZipItem late = File("late.txt", "y");
  // A DOS date packs years since 1980, month and day: 119 << 9 | 12 << 5 | 31 is 61343, the last
  // day of 2099.
  late.dos_date = (2099 - 1980) << 9 | 12 << 5 | 31;
  UnzipCall call(Archive({tool, data, late}), dest_);
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;

  // 09:07 local time: within a day of that date in UTC.
  for (auto [name, day] : {std::pair{"data.txt", std::chrono::year{2020} / 3 / 5},
                           std::pair{"late.txt", std::chrono::year{2099} / 12 / 31}}) {
    auto written = ModifiedTime(dest_ / name);
    auto expected = std::chrono::sys_days{day} + std::chrono::hours{9};
    // The entry's time carries no zone, and local time may differ from UTC by up to 14 hours, so
    // 26 hours leaves room while still catching a wrong date.
    EXPECT_LT(std::chrono::abs(written - expected), std::chrono::hours{26}) << name;
  }
#if !NIMBAL_WINDOWS
  auto exec = std::filesystem::perms::owner_exec;
  EXPECT_NE(std::filesystem::status(dest_ / "tool.sh").permissions() & exec,
            std::filesystem::perms::none);
  // Shows that the bit comes from the entry's mode and is not set on every file.
  EXPECT_EQ(std::filesystem::status(dest_ / "data.txt").permissions() & exec,
            std::filesystem::perms::none);
#endif
}

// `a` and `b` are the contents the two installed files must end with; `questions` is how often the
// replace callback must be called.
struct OverwriteCase {
  const char* label;
  int32_t overwrite, prompt, answer;
  std::size_t questions;
  const char* a;
  const char* b;
};

class OverwriteTest : public EngineTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, FollowsTheOptionsAndTheReplaceAnswers) {
  const OverwriteCase& c = GetParam();
  Install({{"a.txt", "old a"}, {"b.txt", "old b"}});
  // c.txt does not exist beforehand, so it must be extracted in every case and without a question.
  UnzipCall call(Archive({File("a.txt", "new a"), File("b.txt", "new b"), File("c.txt", "new c")}),
                 dest_);
  call.options.OverWriteFiles = c.overwrite;
  call.options.PromptOverwrite = c.prompt;
  call.log.replace_answer = c.answer;

  // Skipping files, by option or by answer, still counts as success.
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"a.txt", c.a}, {"b.txt", c.b}, {"c.txt", "new c"}}));
  EXPECT_EQ(call.log.replace_names.size(), c.questions);
  // Guards the index, since some cases ask nothing; the first question must follow archive order.
  if (c.questions > 0) {
    EXPECT_EQ(call.log.replace_names[0], "a.txt");
  }
}

// Answers 102 and 100 settle one file, so both existing files raise a question; 103 and 104 settle
// the rest of the run after one. An answer outside these, such as 7, must leave the file alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteTest,
    ::testing::Values(OverwriteCase{"always", 1, 0, 0, 0, "new a", "new b"},
                      OverwriteCase{"never", 0, 0, 0, 0, "old a", "old b"},
                      OverwriteCase{"ask_overwrite", 0, 1, 102, 2, "new a", "new b"},
                      OverwriteCase{"ask_skip", 0, 1, 100, 2, "old a", "old b"},
                      OverwriteCase{"ask_overwrite_all", 0, 1, 103, 1, "new a", "new b"},
                      OverwriteCase{"ask_skip_all", 0, 1, 104, 1, "old a", "old b"},
                      OverwriteCase{"ask_other_answer", 0, 1, 7, 2, "old a", "old b"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EngineTest, FreshnessOptionsCompareWithTheExistingFiles) {
  // Both options replace older.txt and keep newer.txt. They differ on missing.txt, which is left
  // out when `only_existing` is set.
  struct Case {
    bool only_existing;
    Files expected;
  };
  for (const Case& c :
       {Case{true, {{"older.txt", "new"}, {"newer.txt", "kept"}}},
        Case{false, {{"older.txt", "new"}, {"newer.txt", "kept"}, {"missing.txt", "new"}}}}) {
    std::filesystem::remove_all(dest_);
    Install({{"older.txt", "old"}, {"newer.txt", "kept"}});
    auto now = std::filesystem::file_time_type::clock::now();
    // The entries' own time must fall between these two stamps for the test to tell the files
    // apart.
    std::filesystem::last_write_time(dest_ / "older.txt", now - std::chrono::hours{24 * 365 * 10});
    std::filesystem::last_write_time(dest_ / "newer.txt", now);
    UnzipCall call(
        Archive({File("older.txt", "new"), File("newer.txt", "new"), File("missing.txt", "new")}),
        dest_);
    // Overwriting is off, so the replacement of older.txt can come from the freshness option
    // alone.
    call.options.OverWriteFiles = 0;
    (c.only_existing ? call.options.ExtractOnlyNewer : call.options.ExtractNewer) = 1;
    ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), c.expected) << "only existing: " << c.only_existing;
  }
}

TEST_F(EngineTest, FlatExtractionDropsFoldersAndRenamesSpaces) {
  UnzipCall call(Archive({Folder("dir/"), File("dir/my file.txt", "x"), File("other/b c", "y")}),
                 dest_);
  // "dir/" leaves no folder behind, and both files land directly in the destination, "dir/my
  // file.txt" as "my_file.txt".
  call.options.HonorDirectories = 0;
  call.options.SpaceToUnderScore = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"my_file.txt", "x"}, {"b_c", "y"}}));

  // Two entries landing on one name are refused, not merged.
  UnzipCall clash(Archive({File("x/a", "1"), File("y/a", "2")}, "clash.zip"), work_ / "clash");
  clash.options.HonorDirectories = 0;
  EXPECT_EQ(clash.Run(), UNZIP_ERROR_UNSAFE_ENTRY);
  // The clash is found while planning, so not even the first of the two files is written.
  EXPECT_FALSE(std::filesystem::exists(work_ / "clash" / "a"));
}

TEST_F(EngineTest, ConvertsLineEndsOfTextEntriesOnly) {
  // Mixes both line ends: the two lone line feeds gain a carriage return and the existing pair is
  // not doubled, so 7 bytes become 9. b.bin lacks the text flag and keeps its line feed.
  ZipItem text = File("t.txt", "a\nb\r\nc\n");
  text.text = true;
  text.deflate = true;
  UnzipCall call(Archive({text, File("b.bin", "a\nb")}), dest_);
  call.options.ConvertCRtoCRLF = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"t.txt", "a\r\nb\r\nc\r\n"}, {"b.bin", "a\nb"}}));
}

TEST_F(EngineTest, TestModeVerifiesWithoutWriting) {
  UnzipCall good(Archive({File("a.txt", "x"), Folder("d/"), File("d/b.txt", "yy")}), dest_);
  good.options.TestZip = 1;
  EXPECT_EQ(good.Run(), UNZIP_OK) << good.log.printed;
  // Two announcements for three entries: the folder gets none in this mode either.
  EXPECT_EQ(good.log.announced.size(), 2u);
  // Test mode must not even create the destination folder.
  EXPECT_FALSE(std::filesystem::exists(dest_));

  ZipItem damaged = File("b.txt", "yy");
  damaged.bad_crc = true;
  UnzipCall bad(Archive({File("a.txt", "x"), damaged}, "bad.zip"), dest_);
  bad.options.TestZip = 1;
  EXPECT_EQ(bad.Run(), UNZIP_ERROR_CHECKSUM);
  // The message has to name the entry that failed, not just the archive.
  EXPECT_NE(bad.log.printed.find("b.txt"), std::string::npos) << bad.log.printed;
  EXPECT_FALSE(std::filesystem::exists(dest_));
}

TEST_F(EngineTest, ListingGivesEveryArgumentAndWritesNothing) {
  // A thousand equal letters deflate to under 100 bytes, which makes the factor, the percentage
  // saved, more than 90; the stored entry above it saves 0.
  ZipItem packed = File("dir/p.txt", std::string(1000, 'z'));
  packed.deflate = true;
  UnzipCall call(Archive({File("s.txt", "hello"), packed}), dest_);
  call.options.ExtractList = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  ASSERT_EQ(call.log.listed.size(), 2u);
  const ListingCall& s = call.log.listed[0];
  EXPECT_EQ(s.name, "s.txt");
  EXPECT_EQ(s.size, 5u);
  EXPECT_EQ(s.compressed, 5u);
  EXPECT_EQ(s.factor, 0u);
  EXPECT_EQ(s.crc, 0x3610a686u);  // CRC-32 of "hello"
  EXPECT_EQ(s.encrypted, 0);
  // The date comes apart into a full year and a month counted from 1, with 09:07 as hour and
  // minute.
  EXPECT_EQ((std::vector<uint32_t>{s.year, s.month, s.day, s.hour, s.minute}),
            (std::vector<uint32_t>{2020, 3, 5, 9, 7}));
  const ListingCall& p = call.log.listed[1];
  EXPECT_EQ(p.size, 1000u);
  EXPECT_LT(p.compressed, 100u);
  EXPECT_GT(p.factor, 90u);
  EXPECT_NE(p.method, s.method);
  // Listing must not go through the callback that precedes a file's data.
  EXPECT_TRUE(call.log.announced.empty());
  EXPECT_FALSE(std::filesystem::exists(dest_));
}

TEST_F(EngineTest, ContentsAndCommentGoToThePrintCallback) {
  UnzipCall call(
      Archive({File("a.txt", "contenu A"), File("b.txt", "contenu B")}, "a.zip", "Le commentaire"),
      dest_);
  // Contents and comment share one callback, so their order in the collected text is the order of
  // the calls.
  call.options.WriteToStdOut = 1;
  call.options.DisplayComment = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  std::size_t comment = call.log.printed.find("Le commentaire\r\n");
  std::size_t a = call.log.printed.find("contenu A");
  std::size_t b = call.log.printed.find("contenu B");
  EXPECT_NE(comment, std::string::npos);
  EXPECT_LT(comment, a);
  EXPECT_LT(a, b);
  // A failed find gives npos, the largest value, which would satisfy the comparison above; this
  // makes sure the second file was really printed.
  EXPECT_NE(b, std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dest_));
}

TEST_F(EngineTest, NameListsSelectEntries) {
  struct Case {
    std::vector<std::string> include, exclude;
    int32_t case_sensitive;
    Files expected;
  };
  const std::vector<Case> cases = {
      {{"*.txt"}, {}, 1, {{"a.txt", "1"}, {"d", "<dir>"}, {"d/c.txt", "3"}}},
      {{}, {"d/*"}, 1, {{"a.txt", "1"}, {"B.TXT", "2"}}},
      {{"?.TXT"}, {}, 1, {{"B.TXT", "2"}}},
      {{"[ab].txt"}, {}, 0, {{"a.txt", "1"}, {"B.TXT", "2"}}},
      {{"*.txt"}, {"[!a]*"}, 0, {{"a.txt", "1"}}},
  };
  std::filesystem::path archive =
      Archive({File("a.txt", "1"), File("B.TXT", "2"), File("d/c.txt", "3")});
  int round = 0;
  for (const Case& c : cases) {
    // A fresh folder per case, so files left by an earlier pattern cannot hide a wrong selection.
    // `round` has moved on by the time it is printed, hence the - 1 below.
    std::filesystem::path dest = work_ / ("out" + std::to_string(round++));
    UnzipCall call(archive, dest);
    call.include = c.include;
    call.exclude = c.exclude;
    call.options.CaseSensitive = c.case_sensitive;
    ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
    EXPECT_EQ(Snapshot(dest), c.expected) << "case " << round - 1;
  }
}

TEST_F(EngineTest, MessageLevelsAndVerbose) {
  struct Case {
    int32_t level, verbose;
    bool summary, skipped, per_entry;
  };
  // Each row adds one kind of line to the row before: nothing, then the summary, then skipped
  // files, then a line per extracted entry, which needs level 2 and verbose together.
  for (const Case& c : {Case{0, 0, false, false, false}, Case{1, 0, true, false, false},
                        Case{2, 0, true, true, false}, Case{2, 1, true, true, true}}) {
    std::filesystem::remove_all(dest_);
    // With overwriting off, kept.txt is the skipped file and fresh.txt the extracted one, so each
    // name in the output shows which kind of line was printed.
    Install({{"kept.txt", "old"}});
    UnzipCall call(Archive({File("kept.txt", "new"), File("fresh.txt", "x")}), dest_);
    call.options.OverWriteFiles = 0;
    call.options.MessageLevel = c.level;
    call.options.Verbose = c.verbose;
    ASSERT_EQ(call.Run(), UNZIP_OK);
    const std::string& text = call.log.printed;
    // The singular form, since exactly one file is extracted.
    EXPECT_EQ(text.find("extrait, ") != std::string::npos, c.summary) << text;
    EXPECT_EQ(text.find("kept.txt") != std::string::npos, c.skipped) << text;
    EXPECT_EQ(text.find("fresh.txt") != std::string::npos, c.per_entry) << text;
  }
}

TEST_F(EngineTest, ArchivePathWithWildcardsTakesEveryMatchInNameOrder) {
  // Created in reverse of name order, so that taking the archives in creation order would fail the
  // test.
  Archive({File("second.txt", "2")}, "update-b.zip");
  Archive({File("first.txt", "1")}, "update-a.zip");
  Archive({File("other.txt", "0")}, "other.zip");
  UnzipCall call(work_ / "update-?.zip", dest_);
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  // other.zip does not fit the pattern, so its file must be absent.
  EXPECT_EQ(Snapshot(dest_), (Files{{"first.txt", "1"}, {"second.txt", "2"}}));
  ASSERT_EQ(call.log.announced.size(), 2u);
  EXPECT_EQ(call.log.announced[0].first, "first.txt");

  UnzipCall none(work_ / "nothing*.zip", dest_);
  // A pattern without a match is an error, not an empty success.
  EXPECT_EQ(none.Run(), UNZIP_ERROR_ARCHIVE_MISSING);
}

// The test's own file calls stop at MAX_PATH on Windows unless told the
// long form; the library's calls must not need telling.
std::filesystem::path Unlimited(const std::filesystem::path& path) {
#if NIMBAL_WINDOWS
  // The prefix makes Windows take the path literally, without resolving relative parts or forward
  // slashes, so the path is made absolute with backslashes first.
  return L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
#else
  return path;
#endif
}

TEST_F(EngineTest, ReadsAnArchiveInAFolderPastTheShortPathLimit) {
  // Grows by 60-letter names until the path exceeds 300 characters, past the 260 of MAX_PATH,
  // while each name stays well under the limit for a single one.
  std::filesystem::path folder = work_ / "deep";
  while (folder.native().size() <= 300) folder /= std::string(60, 'd');
  std::filesystem::create_directories(Unlimited(folder));
  WriteFile(Unlimited(folder / "a.zip"), BuildZip({File("dir/a.txt", "hello")}));

  // Passed in its plain form, since the library has to cope with the length by itself.
  UnzipCall list(folder / "a.zip", dest_);
  list.options.ExtractList = 1;
  EXPECT_EQ(list.Run(), UNZIP_OK) << list.log.printed;
  EXPECT_EQ(list.log.listed.size(), 1u);
  UnzipCall call(folder / "a.zip", dest_);
  EXPECT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"dir", "<dir>"}, {"dir/a.txt", "hello"}}));

  // One by one: the standard library's walk of a tree stops at MAX_PATH.
  std::filesystem::remove(Unlimited(folder / "a.zip"));
  // A folder can be removed this way once it is empty, so the archive goes first and the loop
  // climbs from the deepest folder up to work_, which stays.
  for (; folder != work_; folder = folder.parent_path()) std::filesystem::remove(Unlimited(folder));
}

}  // namespace
}  // namespace unzip::testing
