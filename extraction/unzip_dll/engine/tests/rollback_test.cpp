// All or nothing: whatever fails, the destination is left as it was.
#include "engine/journal.h"
#include "engine/tests/engine_fixture.h"
#include "environment/file_system.h"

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

// How far a killed run had gone when it died.
enum class Killed { kStaged, kOneAside, kAllRenamed };

struct KilledRun {
  JournalPhase phase;
  Killed at;
  // The new folder staged whole under a temporary name, or (as journals
  // of earlier versions have it) made in place, its file renamed in.
  bool staged_tree;
};

// Leaves in dest (holding "a.txt" = "old a") what a run updating a.txt and
// adding sub/b.txt and c.txt leaves when killed at `run`.
void LeaveKilledRun(const std::filesystem::path& dest, const KilledRun& run) {
  Plan plan;
  plan.phase = run.phase;
  plan.files = {{"a.txt", ".nzu0000cafe-0.tmp", ".nzu0000cafe-0.old", true},
                {"c.txt", ".nzu0000cafe-2.tmp", ".nzu0000cafe-2.old", false}};
  WriteFile(dest / ".nzu0000cafe-0.tmp", "new a");
  WriteFile(dest / ".nzu0000cafe-2.tmp", "new c");
  std::filesystem::path b_staged = dest / ".nzu0000cafe-0.dir/b.txt";
  if (run.staged_tree) {
    plan.trees = {{"sub", ".nzu0000cafe-0.dir"}};
  } else {
    plan.folders = {"sub"};
    plan.files.push_back({"sub/b.txt", "sub/.nzu0000cafe-1.tmp", "sub/.nzu0000cafe-1.old", false});
    b_staged = dest / "sub/.nzu0000cafe-1.tmp";
  }
  WriteFile(b_staged, "new b");
  if (run.at != Killed::kStaged)
    std::filesystem::rename(dest / "a.txt", dest / ".nzu0000cafe-0.old");
  if (run.at == Killed::kAllRenamed) {
    std::filesystem::rename(dest / ".nzu0000cafe-0.tmp", dest / "a.txt");
    std::filesystem::rename(dest / ".nzu0000cafe-2.tmp", dest / "c.txt");
    if (run.staged_tree)
      std::filesystem::rename(dest / ".nzu0000cafe-0.dir", dest / "sub");
    else
      std::filesystem::rename(b_staged, dest / "sub/b.txt");
  }
  std::u8string root = dest.generic_u8string();
  ASSERT_TRUE(WriteJournal(SystemFileSystem(), std::string(root.begin(), root.end()), plan).ok());
}

const KilledRun kKilledRuns[] = {
    {JournalPhase::kStaging, Killed::kStaged, true},
    {JournalPhase::kCommitting, Killed::kStaged, true},
    {JournalPhase::kCommitting, Killed::kOneAside, true},
    {JournalPhase::kCommitting, Killed::kAllRenamed, true},
    {JournalPhase::kCommitted, Killed::kAllRenamed, true},
    {JournalPhase::kStaging, Killed::kStaged, false},
    {JournalPhase::kCommitting, Killed::kStaged, false},
    {JournalPhase::kCommitting, Killed::kOneAside, false},
    {JournalPhase::kCommitting, Killed::kAllRenamed, false},
    {JournalPhase::kCommitted, Killed::kAllRenamed, false},
};

std::string Label(const KilledRun& run) {
  return "phase " + std::to_string(static_cast<int>(run.phase)) + ", step " +
         std::to_string(static_cast<int>(run.at)) + (run.staged_tree ? ", tree" : ", in place");
}

// What stands once a killed run is recovered: the old file, or all the new
// ones from the commit point on.
Files Recovered(const KilledRun& run) {
  if (run.phase != JournalPhase::kCommitted) return {{"a.txt", "old a"}};
  return {{"a.txt", "new a"}, {"sub", "<dir>"}, {"sub/b.txt", "new b"}, {"c.txt", "new c"}};
}

// The next run restores (or finishes) before doing its own work.
TEST_F(EngineTest, TheNextRunFinishesWhatAKilledRunLeft) {
  std::filesystem::path later = Archive({File("later.txt", "later")}, "later.zip");
  for (const KilledRun& run : kKilledRuns) {
    std::filesystem::remove_all(dest_);
    Install({{"a.txt", "old a"}});
    LeaveKilledRun(dest_, run);
    UnzipCall call(later, dest_);
    ASSERT_EQ(call.Run(), UNZIP_OK) << Label(run) << ": " << call.log.printed;
    Files expected = Recovered(run);
    expected["later.txt"] = "later";
    EXPECT_EQ(Snapshot(dest_), expected) << Label(run);
  }
}

// The same update run again after the kill must plan against the
// destination as recovered, not as the killed run left it: by the commit,
// that run's new files (c.txt) and folders (sub) are gone.
TEST_F(EngineTest, TheSameUpdateSucceedsAfterAKillAtAnyStep) {
  const std::vector<ZipItem> updates[] = {
      {File("a.txt", "new a"), File("c.txt", "new c")},
      {File("a.txt", "new a"), File("sub/b.txt", "new b"), File("c.txt", "new c")},
  };
  int round = 0;
  for (const std::vector<ZipItem>& update : updates) {
    std::filesystem::path archive = Archive(update, "update" + std::to_string(round++) + ".zip");
    for (const KilledRun& run : kKilledRuns) {
      std::filesystem::remove_all(dest_);
      Install({{"a.txt", "old a"}});
      LeaveKilledRun(dest_, run);
      UnzipCall call(archive, dest_);
      EXPECT_EQ(call.Run(), UNZIP_OK) << Label(run) << ": " << call.log.printed;
      Files expected = Recovered(run);
      for (const ZipItem& item : update) expected[item.name] = item.data;
      if (update.size() == 3) expected["sub"] = "<dir>";
      EXPECT_EQ(Snapshot(dest_), expected) << update.size() << " files, " << Label(run);
    }
  }
}

}  // namespace
}  // namespace unzip::testing
