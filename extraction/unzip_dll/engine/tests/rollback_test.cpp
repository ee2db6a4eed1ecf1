// All or nothing: whatever fails, the destination is left as it was.
#include "engine_fixture.h"
#include "file_system.h"
#include "journal.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

const Files kInstalled = {
    {"app.exe", "old app"}, {"lib/data.bin", "old data"}, {"readme.txt", "old"}};

std::vector<ZipItem> Update() {
  ZipItem data = File("lib/data.bin", std::string(100000, 'n'));
  data.deflate = true;
  return {File("app.exe", "new app"), data, File("new/deep/added.txt", "added"),
          Folder("new/empty/"), File("readme.txt", "new")};
}

TEST_F(EngineTest, AnUpdateReplacesAddsAndLeavesNothingBehind) {
  Install(kInstalled);
  UnzipCall call(Archive(Update()), dest_);
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"app.exe", "new app"},
                                    {"lib", "<dir>"},
                                    {"lib/data.bin", Content(std::string(100000, 'n'))},
                                    {"new", "<dir>"},
                                    {"new/deep", "<dir>"},
                                    {"new/deep/added.txt", "added"},
                                    {"new/empty", "<dir>"},
                                    {"readme.txt", "new"}}));
}

TEST_F(EngineTest, AnyFailureLeavesTheDestinationAsItWas) {
  struct Case {
    const char* label;
    int32_t expected;
    int bad_crc_entry;  // -1: none
    int abort_at_file;  // -1: never
    bool blocker;       // a file entry where a non-empty folder stands
  };
  const Case cases[] = {
      {"crc error in the last entry", UNZIP_ERROR_CHECKSUM, 4, -1, false},
      {"crc error in a deflated entry", UNZIP_ERROR_CHECKSUM, 1, -1, false},
      {"service callback aborts", UNZIP_ERROR_ABORTED, -1, 2, false},
      {"a folder stands where a file goes", UNZIP_ERROR_WRITE, -1, -1, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dest_);
    Install(kInstalled);
    WriteFile(dest_ / "blocker" / "inside.txt", "a non-empty folder");
    Files before = Snapshot(dest_);
    std::vector<ZipItem> items = Update();
    if (c.bad_crc_entry >= 0) items[static_cast<std::size_t>(c.bad_crc_entry)].bad_crc = true;
    if (c.blocker) items.push_back(File("blocker", "x"));
    UnzipCall call(Archive(items), dest_);
    call.log.abort_at_file = c.abort_at_file;
    EXPECT_EQ(call.Run(), c.expected) << c.label << ": " << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), before) << c.label;
    EXPECT_TRUE(call.log.printed.ends_with("\r\n")) << c.label;
  }
}

// A run killed at each step of the commit leaves a journal; the next run
// restores (or finishes) before doing its own work.
TEST_F(EngineTest, TheNextRunFinishesWhatAKilledRunLeft) {
  struct Case {
    JournalPhase phase;
    bool renamed;  // whether the killed run had put the new files in place
    Files expected;
  };
  const Case cases[] = {
      {JournalPhase::kStaging, false, {{"a.txt", "old a"}, {"later.txt", "later"}}},
      {JournalPhase::kCommitting, false, {{"a.txt", "old a"}, {"later.txt", "later"}}},
      {JournalPhase::kCommitting, true, {{"a.txt", "old a"}, {"later.txt", "later"}}},
      {JournalPhase::kCommitted,
       true,
       {{"a.txt", "new a"}, {"sub", "<dir>"}, {"sub/b.txt", "new b"}, {"later.txt", "later"}}},
  };
  std::filesystem::path later = Archive({File("later.txt", "later")}, "later.zip");
  for (const Case& c : cases) {
    std::filesystem::remove_all(dest_);
    Install({{"a.txt", "old a"}});
    Plan plan;
    plan.phase = c.phase;
    plan.folders = {"sub"};
    plan.files = {{"a.txt", ".nzu1-0.tmp", ".nzu1-0.old", true},
                  {"sub/b.txt", "sub/.nzu1-1.tmp", "sub/.nzu1-1.old", false}};
    if (c.renamed) {
      std::filesystem::rename(dest_ / "a.txt", dest_ / ".nzu1-0.old");
      WriteFile(dest_ / "a.txt", "new a");
      WriteFile(dest_ / "sub/b.txt", "new b");
    } else {
      WriteFile(dest_ / ".nzu1-0.tmp", "new a");
      WriteFile(dest_ / "sub/.nzu1-1.tmp", "new b");
    }
    std::u8string root = dest_.generic_u8string();
    ASSERT_TRUE(WriteJournal(SystemFileSystem(), std::string(root.begin(), root.end()), plan).ok());

    UnzipCall call(later, dest_);
    ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), c.expected) << static_cast<int>(c.phase) << c.renamed;
  }
}

}  // namespace
}  // namespace unzip::testing
