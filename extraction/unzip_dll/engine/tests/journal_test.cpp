// The journal found in a destination is untrusted: recovery acts only on a
// journal this library could have written there, and otherwise stops the
// run before any change, leaving everything (the journal too) as it was.
#include "engine/journal.h"

#include <filesystem>
#include <fstream>

#include "engine/space_needed.h"
#include "engine/tests/engine_fixture.h"
#include "engine/transaction.h"
#include "environment/forwarding_file_system.h"
#include "environment/text_encoding.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Each journal the tests mean to be readable starts with this line. The cases about a wrong
// version or a missing header spell out their whole text instead, since prefixing it would make
// the first line valid again.
constexpr const char* kHeader = "nimbal-unzip journal 1\n";

// Encodes a plan and decodes the text again, then compares what recovery needs. The comparison is
// not one to one: a file staged inside a new tree does not come back, because renaming the tree
// moves it along with its folder.
TEST(JournalText, RoundTripsWhatTheLibraryWrites) {
  Plan plan;
  plan.phase = JournalPhase::kCommitting;
  plan.folders = {"a", "a/b"};
  // The temporary and backup names stand in the same folder as the final file and share one token
  // and one index. The second entry has no backup name, as it lies in a tree that is new as a
  // whole.
  plan.files = {{"a/b/f.txt", "a/b/.nzu0badcafe-0.tmp", "a/b/.nzu0badcafe-0.old", true},
                {"n/x.txt", ".nzu0badcafe-0.dir/x.txt", "", false, true},  // in its tree
                {"g é.txt", ".nzu0badcafe-2.tmp", ".nzu0badcafe-2.old", false}};
  // A tree is staged beside its final place: n at the top, a/m inside a. The number in the
  // temporary name differs from tree to tree.
  plan.trees = {{"n", ".nzu0badcafe-0.dir"}, {"a/m", "a/.nzu0badcafe-1.dir"}};
  // A leftover may carry the token of an earlier run, here 12345678 against 0badcafe for the rest.
  // Files of one plan may not mix tokens, as the refusal cases below show.
  plan.leftovers = {"old/.nzu12345678-9.old"};
  Result<Plan> back = DecodePlan(EncodePlan(plan), NameRules{true});
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->phase, plan.phase);
  EXPECT_EQ(back->folders, plan.folders);
  EXPECT_EQ(back->leftovers, plan.leftovers);
  ASSERT_EQ(back->trees.size(), 2u);
  EXPECT_EQ(back->trees[1].final_path, "a/m");
  EXPECT_EQ(back->trees[1].temp_path, "a/.nzu0badcafe-1.dir");
  // Three files went in and two come back: n/x.txt is covered by the tree n. Index 1 is therefore
  // the third file of the plan, the one with the accented name.
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[0].final_path, "a/b/f.txt");
  EXPECT_TRUE(back->files[0].replaces);
  EXPECT_EQ(back->files[1].backup_path, ".nzu0badcafe-2.old");
  EXPECT_FALSE(back->files[1].replaces);
}

// Lines after the header and the phase; each case must be refused.
TEST(JournalText, RefusesWhatTheLibraryNeverWrites) {
  // A well-formed file line, so that a case built on it fails for the reason in its label and not
  // for this line. Used twice it gives the duplicate case, and followed by a line with another
  // token it gives the mixed-run case.
  const std::string ok_f = "F\t1\ta.txt\t.nzu0badcafe-0.tmp\t.nzu0badcafe-0.old\n";
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"another version", "nimbal-unzip journal 2\nphase\tstaging\nend\n"},
      {"no header", "phase\tstaging\nend\n"},
      {"torn last line", std::string(kHeader) + "phase\tstaging\n" + ok_f + "en"},
      {"no end", std::string(kHeader) + "phase\tstaging\n" + ok_f},
      {"text after the end", std::string(kHeader) + "phase\tstaging\nend\nD\tx\n"},
      {"two phases", std::string(kHeader) + "phase\tstaging\nphase\tcommitted\nend\n"},
      {"unknown phase", std::string(kHeader) + "phase\thalfway\nend\n"},
      {"unknown line", std::string(kHeader) + "phase\tstaging\nX\ta\nend\n"},
      {"line twice", std::string(kHeader) + "phase\tstaging\n" + ok_f + ok_f + "end\n"},
      {"climbs out", std::string(kHeader) + "phase\tcommitting\nT\t../victim\tx\nend\n"},
      {"tree climbs out",
       std::string(kHeader) + "phase\tcommitting\nT\t../victim\t../.nzu0badcafe-0.dir\nend\n"},
      {"absolute", std::string(kHeader) + "phase\tstaging\nD\t/etc\nend\n"},
      {"dot dot inside", std::string(kHeader) + "phase\tstaging\nD\ta/../../b\nend\n"},
      {"drive", std::string(kHeader) + "phase\tstaging\nD\tC:/Windows\nend\n"},
      {"backslash", std::string(kHeader) + "phase\tstaging\nD\ta\\b\nend\n"},
      {"dot component", std::string(kHeader) + "phase\tstaging\nD\t./a\nend\n"},
      {"empty path", std::string(kHeader) + "phase\tstaging\nD\t\nend\n"},
      {"foreign temporary name",
       std::string(kHeader) + "phase\tstaging\nF\t0\ta.txt\tother.tmp\t.nzu0badcafe-0.old\nend\n"},
      {"temporary name elsewhere",
       std::string(kHeader) +
           "phase\tstaging\nF\t0\ta.txt\tb/.nzu0badcafe-0.tmp\t.nzu0badcafe-0.old\nend\n"},
      {"backup of another index",
       std::string(kHeader) +
           "phase\tstaging\nF\t1\ta.txt\t.nzu0badcafe-0.tmp\t.nzu0badcafe-1.old\nend\n"},
      {"token of another run", std::string(kHeader) + "phase\tstaging\n" + ok_f +
                                   "F\t1\tb.txt\t.nzu12345678-1.tmp\t.nzu12345678-1.old\nend\n"},
      {"upper-case token",
       std::string(kHeader) +
           "phase\tstaging\nF\t1\ta.txt\t.nzu0BADCAFE-0.tmp\t.nzu0BADCAFE-0.old\nend\n"},
      {"leftover not a backup", std::string(kHeader) + "phase\tcommitted\nL\tapp.exe\nend\n"},
      {"final path is the journal",
       std::string(kHeader) +
           "phase\tcommitting\nF\t0\t.nimbal-unzip.journal\t.nzu0badcafe-0.tmp\t.nzu0badcafe-0."
           "old\nend\n"},
  };
  // The kind matters as much as the refusal: a format error is what a run reports as
  // UNZIP_ERROR_FORMAT. It is read only when decoding failed, because a successful result holds no
  // error to look at.
  for (const Case& c : cases) {
    Result<Plan> plan = DecodePlan(c.text, NameRules{false});
    EXPECT_FALSE(plan.ok()) << c.label;
    if (!plan.ok()) {
      EXPECT_EQ(plan.error().kind, ErrorKind::kFormat) << c.label;
    }
  }
}

// The flag passed to Add and Remove makes the size count twice. The three sums cover overflow by
// adding, overflow by doubling, and ordinary arithmetic that must stay exact.
TEST(SpaceNeeded, SaturatesInsteadOfWrapping) {
  SpaceNeeded needed;
  // Two halves of 2^63 make 2^64, one more than 64 bits hold. Wrapping would report that no space
  // is needed at all, so the sum stops at UINT64_MAX.
  needed.Add(uint64_t{1} << 63, false);
  needed.Add(uint64_t{1} << 63, false);  // wrapped to 0 before
  EXPECT_EQ(needed.bytes(), UINT64_MAX);
  // Once saturated, the true total is unknown. Subtracting 5 from the ceiling would yield a figure
  // that looks exact but is not.
  needed.Remove(5, false);
  EXPECT_EQ(needed.bytes(), UINT64_MAX) << "a saturated sum stays saturated";

  SpaceNeeded doubled;
  // Twice 2^63 + 1 is 2^64 + 2, so the doubling itself can overflow even when the running sum is
  // still zero.
  doubled.Add((uint64_t{1} << 63) + 1, true);  // wrapped to 2 before
  EXPECT_EQ(doubled.bytes(), UINT64_MAX);

  SpaceNeeded exact;
  // 10 counted twice gives 20, adding 7 gives 27, and removing the doubled 10 leaves 7. Remove has
  // to be given the same flag as the Add it cancels.
  exact.Add(10, true);
  exact.Add(7, false);
  exact.Remove(10, true);
  EXPECT_EQ(exact.bytes(), 7u);
}

// Sets up an installed destination, a folder outside it that must not be touched, and a valid
// update. Tests plant a journal, then run that update over it.
class HostileJournalTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Install({{"app.exe", "old app"}, {"lib/data.bin", "data"}});
    WriteFile(work_ / "victim" / "precious.txt", "outside the destination");
    // The update replaces app.exe, so a run that ignored the bad journal and went on extracting
    // would show up as a changed snapshot.
    archive_ = Archive({File("app.exe", "new app")}, "update.zip");
  }

  // Writes the text as given, without checking it. A refused run leaves its journal behind, so the
  // next case in a loop simply plants over it.
  void Plant(const std::string& text) { WriteFile(dest_ / ".nimbal-unzip.journal", text); }

  // The run refuses with code 12 and one line naming the journal, and
  // nothing changes in the destination or around it.
  void ExpectRefused(const std::string& label) {
    // Taken after planting, and of the whole work folder: the comparison at the end thus also
    // covers the journal itself, the archive and the victim folder.
    Files before = Snapshot(work_);
    UnzipCall call(archive_, dest_);
    EXPECT_EQ(call.Run(), UNZIP_ERROR_FORMAT) << label << ": " << call.log.printed;
    EXPECT_NE(call.log.printed.find("Journal d'extraction non fiable"), std::string::npos)
        << label << ": " << call.log.printed;
    EXPECT_NE(call.log.printed.find(".nimbal-unzip.journal"), std::string::npos) << label;
    // What to do next, for the person who reads the installer's box.
    EXPECT_NE(call.log.printed.find(ToCallerText("Vérifiez le dossier")), std::string::npos)
        << label;
    EXPECT_NE(call.log.printed.find("puis supprimez ce fichier journal"), std::string::npos)
        << label;
    EXPECT_EQ(Snapshot(work_), before) << label;
  }

  fs::path archive_;
};

// Sends bad journals through a complete run, where believing one would cost real files. A staging
// journal that names app.exe or lib as temporary is the sharpest case: recovery clears temporaries
// away, so it would delete what is installed.
TEST_F(HostileJournalTest, IsNeverActedOn) {
  struct Case {
    const char* label;
    std::string lines;
  } cases[] = {
      {"a folder outside", "phase\tcommitting\nT\t../victim\tx\nend\n"},
      {"a file outside",
       "phase\tcommitting\nF\t0\t../victim/precious.txt\t../victim/.nzu0badcafe-0.tmp\t../victim/"
       ".nzu0badcafe-0.old\nend\n"},
      {"an absolute path",
       "phase\tcommitted\nL\t" + (work_ / "victim/.nzu0badcafe-0.old").string() + "\nend\n"},
      {"an installed file as a temporary one",
       "phase\tstaging\nF\t0\tnew.txt\tapp.exe\t.nzu0badcafe-0.old\nend\n"},
      {"an installed folder as a tree", "phase\tstaging\nT\tnew\tlib\nend\n"},
      {"duplicated lines",
       "phase\tstaging\nT\tnew\t.nzu0badcafe-0.dir\nT\tnew\t.nzu0badcafe-0.dir\nend\n"},
      {"a torn last line", "phase\tstaging\nT\tnew\t.nzu0badcafe-0.dir\nen"},
  };
  for (const Case& c : cases) {
    Plant(kHeader + c.lines);
    ExpectRefused(c.label);
  }
  // Planted without kHeader, because the version is part of that line.
  Plant("nimbal-unzip journal 7\nphase\tstaging\nend\n");
  ExpectRefused("an unknown version");
}

TEST_F(HostileJournalTest, NeverFollowsALinkOrReadsAnOddFile) {
#if !NIMBAL_WINDOWS
  // Through a link to a folder outside: every name in it is of our form.
  fs::create_directory_symlink(work_ / "victim", dest_ / "lnk");
  // The text alone passes for a journal of the library: relative paths, matching tokens and
  // indexes. Only looking at the disk reveals that lnk leads out of the destination.
  Plant(std::string(kHeader) +
        "phase\tcommitting\nT\tlnk/sub\tlnk/.nzu0badcafe-0.dir\nF\t0\tlnk/precious.txt\tlnk/"
        ".nzu0badcafe-1.tmp\tlnk/.nzu0badcafe-1.old\nend\n");
  // Gives the planted file line something to act on. Without a staged file behind the link, a
  // recovery that followed it might change nothing and the test would pass for the wrong reason.
  WriteFile(work_ / "victim" / ".nzu0badcafe-1.tmp", "looks staged");
  ExpectRefused("a path through a link");
  // Removes the link and not the folder it points to, which the next cases still need.
  fs::remove(dest_ / "lnk");
  fs::remove(work_ / "victim" / ".nzu0badcafe-1.tmp");

  // The refused run left the journal in place, and a symlink cannot be created over an existing
  // name.
  fs::remove(dest_ / ".nimbal-unzip.journal");
  fs::create_symlink(work_ / "victim" / "precious.txt", dest_ / ".nimbal-unzip.journal");
  ExpectRefused("the journal is a link");
  fs::remove(dest_ / ".nimbal-unzip.journal");
#endif
  fs::create_directory(dest_ / ".nimbal-unzip.journal");
  ExpectRefused("the journal is a folder");
  fs::remove(dest_ / ".nimbal-unzip.journal");

  // Sparse: larger than any real plan, without filling the disk.
  {
    std::ofstream huge(dest_ / ".nimbal-unzip.journal", std::ios::binary);
    huge << kHeader;
  }
  // 300 MiB, with the header followed by a hole that reads as zeros. The stream is closed by the
  // end of its block first, so the header is on disk before the file grows.
  fs::resize_file(dest_ / ".nimbal-unzip.journal", uint64_t{300} << 20);
  UnzipCall call(archive_, dest_);
  EXPECT_EQ(call.Run(), UNZIP_ERROR_FORMAT) << call.log.printed;
  EXPECT_NE(call.log.printed.find("trop grand"), std::string::npos) << call.log.printed;
  // The unchanged size shows that the oversized journal was neither removed nor cut short.
  EXPECT_EQ(fs::file_size(dest_ / ".nimbal-unzip.journal"), uint64_t{300} << 20);
}

// A journal of ours, for a tree and a file of a run killed while
// committing, is still finished as before.
TEST_F(HostileJournalTest, AJournalOfOursIsStillRecovered) {
  // One half of the interrupted commit: this file is still under its temporary name, while the
  // tree below already has its final one. Recovery must cope with both states in a single journal.
  WriteFile(dest_ / ".nzu0badcafe-1.tmp", "staged");
  fs::create_directory(dest_ / "new");  // the tree was renamed in already
  WriteFile(dest_ / "new" / "n.txt", "renamed in");
  Plant(std::string(kHeader) +
        "phase\tcommitting\nT\tnew\t.nzu0badcafe-0.dir\nF\t0\tadded.txt\t.nzu0badcafe-1.tmp\t."
        "nzu0badcafe-1.old\nend\n");
  UnzipCall call(archive_, dest_);
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  // Neither new nor added.txt remains, nor the journal: the interrupted commit is undone first,
  // and then the update replaces app.exe as usual.
  EXPECT_EQ(Snapshot(dest_),
            (Files{{"app.exe", "new app"}, {"lib", "<dir>"}, {"lib/data.bin", "data"}}));
  EXPECT_EQ(ReadFile(work_ / "victim" / "precious.txt"), "outside the destination");
}

// The real file system, until told to run out of memory on every call.
class RunningOutOfMemory final : public ForwardingFileSystem {
 public:
  RunningOutOfMemory() : ForwardingFileSystem(SystemFileSystem()) {}
  // Off at first, so that a transaction can begin and write its journal normally before the
  // failures start.
  bool out = false;

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& p) override {
    Check();
    return ForwardingFileSystem::CreateNew(p);
  }
  Result<std::string> ReadSmallFile(const std::string& p) override {
    Check();
    return ForwardingFileSystem::ReadSmallFile(p);
  }
  Status Rename(const std::string& f, const std::string& t) override {
    Check();
    return ForwardingFileSystem::Rename(f, t);
  }
  Status RemoveFile(const std::string& p) override {
    Check();
    return ForwardingFileSystem::RemoveFile(p);
  }
  Status RemoveFolder(const std::string& p) override {
    Check();
    return ForwardingFileSystem::RemoveFolder(p);
  }
  Status MakeFolder(const std::string& p) override {
    Check();
    return ForwardingFileSystem::MakeFolder(p);
  }
  Status MakeSymlink(const std::string& t, const std::string& p) override {
    Check();
    return ForwardingFileSystem::MakeSymlink(t, p);
  }
  Status SetExecutable(const std::string& p) override {
    Check();
    return ForwardingFileSystem::SetExecutable(p);
  }
  Result<FileInfo> Stat(const std::string& p) override {
    Check();
    return ForwardingFileSystem::Stat(p);
  }
  Result<uint64_t> FreeSpace(const std::string& p) override {
    Check();
    return ForwardingFileSystem::FreeSpace(p);
  }
  Result<std::vector<std::string>> List(const std::string& p) override {
    Check();
    return ForwardingFileSystem::List(p);
  }
  Status RemoveLater(const std::string& p) override {
    Check();
    return ForwardingFileSystem::RemoveLater(p);
  }

 private:
  // Each override calls this before forwarding, so a failing call has changed nothing on disk. It
  // throws instead of returning an error, which code that only looks at the returned Status would
  // not handle.
  void Check() const {
    if (out) throw std::bad_alloc();
  }
};

// Gives UTF-8 with forward slashes on every platform. In C++20 generic_u8string returns char8_t
// text, hence the copy into a plain string.
std::string Slashed(const fs::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// A rollback that runs out of memory while an error unwinds must neither
// end the host program nor lose the way back: the journal stays, and the
// next run restores the destination.
TEST_F(EngineTest, ARollbackOutOfMemoryKeepsTheHostAliveAndTheJournal) {
  Install({{"a.txt", "old a"}});
  RunningOutOfMemory memory;
  try {
    // Lives inside the try block, so it is destroyed during unwinding, before the handler is
    // entered. An exception leaving its destructor at that moment would end the process through
    // std::terminate.
    Transaction tx(memory, Slashed(dest_));
    ASSERT_TRUE(tx.Recover().ok());
    Result<std::size_t> index = tx.PlanFile(kTopNode, "a.txt", true);
    ASSERT_TRUE(index.ok());
    ASSERT_TRUE(tx.Begin().ok());
    WriteFile(fs::u8path(tx.TempPath(*index)), "new a");
    // Switched on only once the journal and a staged file exist, so the rollback has work to do
    // and fails at it.
    memory.out = true;
    throw std::runtime_error("staging failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(fs::exists(dest_ / ".nimbal-unzip.journal"));
  // Recovers through the real file system, as a later run with enough memory would. The staged
  // copy and the journal must both be gone afterwards, with the old a.txt intact.
  Result<std::vector<std::string>> recovered =
      RecoverDestination(SystemFileSystem(), Slashed(dest_));
  ASSERT_TRUE(recovered.ok()) << recovered.error().message;
  EXPECT_EQ(Snapshot(dest_), (Files{{"a.txt", "old a"}}));
}

}  // namespace
}  // namespace unzip::testing
