// The file system failing at each change in turn, once or from then on:
// every failure leaves the destination as it was (content, mode and time),
// nothing of ours behind, and the cause named by the code and the message.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "engine/extraction.h"
#include "engine/journal.h"
#include "engine/tests/engine_fixture.h"
#include "environment/file_errors.h"
#include "environment/forwarding_file_system.h"

namespace unzip::testing {
namespace {

namespace fs = std::filesystem;

// Runs real extractions through a file system wrapper that numbers each change it is asked for and
// makes one chosen number fail. A sweep raises that number from 1 until a run ends before reaching
// it, so the count of changes need not be known. For each number the case is installed afresh,
// extracted, and the tree compared with snapshots taken before and after an undisturbed run. A
// one-time fault that fails the run must already be undone when the run returns; the other faulted
// runs go through recovery first and must then match the old or the new state. The tally, shared
// by the sweeps, finally proves that each kind of change was hit.
enum class Op { kCreate, kWrite, kRename, kDelete, kSetTime, kMakeFolder, kSetMode, kCount };
// kCount stays last: its value, 7, sizes the name table and the tally, and also stands for "no
// failure yet". A new operation goes before it, with its name at the same position below.
constexpr std::size_t kOps = static_cast<std::size_t>(Op::kCount);
constexpr const char* kOpNames[kOps] = {"create",   "write",       "rename",  "delete",
                                        "set-time", "make-folder", "set-mode"};

struct Fault {
  FileFault fault;
  // Compared with ResultCode() of the error's kind, not with the kind itself.
  int32_t code;
  const char* cause;  // how the message must begin
};

// The first two faults share a code, so the start of the message is what tells them apart. Each
// cause ends in the " : " after which Sweep looks for the path.
const Fault kFaults[] = {
    {FileFault::kDiskFull, UNZIP_ERROR_WRITE, "Disque plein : "},
    {FileFault::kAccessDenied, UNZIP_ERROR_WRITE, "Accès refusé : "},
    {FileFault::kInUse, UNZIP_ERROR_FILE_IN_USE, "Fichier en cours d'utilisation : "},
};

// Passes every call to the real file system, except the `fail_at`-th
// change (and, when sticky, every change after it), which fails as the
// seam would report that fault for that path.
class FailingAt final : public ForwardingFileSystem {
 public:
  FailingAt(FileSystem& real, int fail_at, FileFault fault, bool sticky, bool threaded)
      : ForwardingFileSystem(real),
        fail_at_(fail_at),
        fault_(fault),
        sticky_(sticky),
        threaded_(threaded) {}

  // Zero after a run means it made fewer than `fail_at` changes; Sweep ends on that.
  int injected() const { return injected_; }
  // Usable as an index only once injected() is above zero; until then it is kCount, one past the
  // end of the tables.
  Op first_failed() const { return first_failed_; }
  int calls() const { return calls_; }

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    if (Status s = Trip(Op::kCreate, path); !s) return s.error();
    Result<std::unique_ptr<WritableFile>> file = inner().CreateNew(path);
    if (!file) return file.error();
    return std::unique_ptr<WritableFile>(new File(*this, std::move(*file), path));
  }
  Status Rename(const std::string& f, const std::string& t) override {
    return Pass(Op::kRename, f, [&] { return inner().Rename(f, t); });
  }
  Status RemoveFile(const std::string& p) override {
    return Pass(Op::kDelete, p, [&] { return inner().RemoveFile(p); });
  }
  Status RemoveFolder(const std::string& p) override {
    return Pass(Op::kDelete, p, [&] { return inner().RemoveFolder(p); });
  }
  Status MakeFolder(const std::string& p) override {
    return Pass(Op::kMakeFolder, p, [&] { return inner().MakeFolder(p); });
  }
  Status MakeSymlink(const std::string& t, const std::string& p) override {
    return Pass(Op::kCreate, p, [&] { return inner().MakeSymlink(t, p); });
  }
  Status SetExecutable(const std::string& p) override {
    return Pass(Op::kSetMode, p, [&] { return inner().SetExecutable(p); });
  }
  Status RemoveLater(const std::string& p) override {
    return Pass(Op::kDelete, p, [&] { return inner().RemoveLater(p); });
  }
  bool ThreadSafe() const override { return threaded_ && ForwardingFileSystem::ThreadSafe(); }

 private:
  class File final : public ForwardingFile {
   public:
    File(FailingAt& owner, std::unique_ptr<WritableFile> real, std::string path)
        : ForwardingFile(std::move(real)), owner_(owner), path_(std::move(path)) {}
    Status Write(const uint8_t* d, std::size_t n) override {
      return owner_.Pass(Op::kWrite, path_, [&] { return ForwardingFile::Write(d, n); });
    }
    Status SetModified(int64_t m) override {
      return owner_.Pass(Op::kSetTime, path_, [&] { return ForwardingFile::SetModified(m); });
    }
    Status Sync() override {
      return owner_.Pass(Op::kWrite, path_, [&] { return ForwardingFile::Sync(); });
    }
    Result<std::span<uint8_t>> MapForWriting(uint64_t size) override {
      if (Status s = owner_.Trip(Op::kWrite, path_); !s) return s.error();
      return ForwardingFile::MapForWriting(size);
    }
    Status Close() override {
      Status closed = ForwardingFile::Close();  // the handle is released either way
      if (Status s = owner_.Trip(Op::kWrite, path_); !s) return s;
      return closed;
    }

   private:
    FailingAt& owner_;
    std::string path_;
  };

  // When the fault strikes, `call` is not run, so the disk stays as it was before that operation.
  // It fits calls that return a plain Status; those returning a Result use Trip directly.
  template <typename Call>
  Status Pass(Op op, const std::string& path, Call call) {
    if (Status s = Trip(op, path); !s) return s;
    return call();
  }

  // With fail_at_ 3, calls 1 and 2 pass and call 3 fails. Call 4 passes if not sticky; if sticky
  // it fails as well, and injected_ becomes 2.
  Status Trip(Op op, const std::string& path) {
    // Each thread judges the number it drew itself. Reading calls_ again could let two workers see
    // the same number, or none see fail_at_. As one call at most draws fail_at_, first_failed_ has
    // a single writer and need not be atomic.
    int n = ++calls_;
    if (n < fail_at_ || (n > fail_at_ && !sticky_)) return Status::Ok();
    if (n == fail_at_) first_failed_ = op;
    ++injected_;
    return FileError(fault_, path, 0);
  }

  const int fail_at_;
  const FileFault fault_;
  const bool sticky_;
  const bool threaded_;  // lets the engine stage on its workers
  std::atomic<int> calls_{0};
  std::atomic<int> injected_{0};
  Op first_failed_ = Op::kCount;
};

// What a user would notice changed under `root`: each file's content,
// permissions and time, each folder's permissions, each link's target.
std::map<std::string, std::string> Stamped(const fs::path& root) {
  std::map<std::string, std::string> found;
  // A missing root and an empty one give the same empty map. Sweep relies on this when a
  // destination folder made by the run stays behind empty.
  if (!fs::exists(root)) return found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::u8string name = e.path().lexically_relative(root).generic_u8string();
    std::string& line = found[std::string(name.begin(), name.end())];
    // Does not follow links: lib/current would otherwise be recorded as a copy of data.bin. Folder
    // times are left out, because adding and removing entries moves them even when everything is
    // undone.
    fs::file_status status = e.symlink_status();
    std::string mode = " mode " + std::to_string(static_cast<int>(status.permissions()));
    if (fs::is_symlink(status))
      line = "<link>" + fs::read_symlink(e.path()).generic_string();
    else if (fs::is_directory(status))
      line = "<dir>" + mode;
    else
      line = Content(ReadFile(e.path())) + mode + " time " +
             std::to_string(e.last_write_time().time_since_epoch().count());
  }
  return found;
}

// Global because the print callback gets no context pointer. Extract empties it, so it holds the
// output of the latest run.
std::string g_printed;
int32_t UZ_CALL Print(char* text, int32_t length) {
  g_printed.append(text, static_cast<std::size_t>(length));
  return 0;
}

ZipItem Deflated(std::string name, std::string data) {
  ZipItem item = File(std::move(name), std::move(data));
  item.deflate = true;
  return item;
}

// Octal 0100755 is a regular file with rwxr-xr-x. The sweep needs such an entry to reach kSetMode
// at all.
ZipItem Executable(std::string name, std::string data) {
  ZipItem item = File(std::move(name), std::move(data));
  item.unix_mode = 0100755;
  return item;
}

// Appends whole pieces, then cuts the excess: 9 MiB from a 300000-byte piece takes 32 copies,
// 9600000 bytes, cut to 9437184. An empty piece with a size above zero would loop forever.
std::string Repeated(const std::string& piece, std::size_t size) {
  std::string out;
  while (out.size() < size) out += piece;
  out.resize(size);
  return out;
}

struct SweepCase {
  const char* label;
  const char* destination;  // under the scratch folder; its parents may be missing
  // Relative path to content. An empty map leaves the destination itself missing.
  std::map<std::string, std::string> installed;
  std::vector<ZipItem> update;
};

// Together the cases must reach each Op, as the test's last loop demands. keep.txt is in no update
// and must come through with its content, mode and time.
std::vector<SweepCase> Cases() {
  // Big enough to be written in several pieces.
  std::string big(300000, 'b');
  // Breaks up the run of 'b' so that a lost or misplaced piece can show: offset 0 gets 'a', 97
  // gets 't', 194 gets 'm'.
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  return {
      {"replace and add beside",
       "dest",
       {{"app.exe", "old app"}, {"lib/data.bin", "old data"}, {"keep.txt", "not in the update"}},
       {File("app.exe", "new app"), Deflated("lib/data.bin", big), File("lib/added.txt", "added"),
        Executable("tool", "#!/bin/sh\n"), Symlink("lib/current", "data.bin")}},
      {"nest new folders",
       "dest",
       {{"app.exe", "old app"}},
       {File("new/deep/x.txt", "x"), Folder("new/empty/"), Deflated("new/deep/er/y.bin", big),
        File("app.exe", "new app")}},
      {"into a folder that is not there yet",
       "missing/dest",
       {},
       {File("a.txt", "a"), Deflated("sub/b.bin", big), Folder("sub/c/")}},
      // Large enough to be inflated straight into a mapped file.
      {"replace a large file",
       "dest",
       {{"big.bin", "old big"}},
       {Deflated("big.bin", Repeated(big, 9 << 20))}},
  };
}

// Taken once for the whole program, so that snapshots of separate installs compare equal.
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

// Totals over all sweeps. `runs` leaves out the runs in which no fault was injected; first_failed
// is indexed by Op.
struct Tally {
  int runs = 0;
  int injected = 0;
  std::array<int, kOps> first_failed{};
};

class FaultSweepTest : public EngineTest {
 protected:
  // Installs the case afresh: files of their own mode and an old time, so
  // that a file rewritten in place or touched shows.
  void Prepare(const SweepCase& c) {
    // Both possible trees go, since the case before may have used the other one. The archive lies
    // beside them and stays.
    fs::remove_all(work_ / "dest");
    fs::remove_all(work_ / "missing");
    dest_ = work_ / c.destination;
    for (const auto& [name, data] : c.installed) {
      WriteFile(dest_ / name, data);
      fs::permissions(dest_ / name,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      // Set last, because writing the content would bring the time back to now.
      fs::last_write_time(dest_ / name, kOldTime);
    }
  }

  // Calls RunExtraction directly, which lets the test choose the file system and look at the whole
  // Error, not just a result code.
  Status Extract(FileSystem& fs) {
    UnzipCallbackRecord callbacks{};
    callbacks.print = Print;
    g_printed.clear();
    Reporter reporter(callbacks, 2, false);
    ExtractOptions options;
    // Bytes are copied one by one because char8_t text does not convert to std::string;
    // path::string() could give another encoding on Windows.
    std::u8string archive = (work_ / "u.zip").generic_u8string();
    std::u8string dest = dest_.generic_u8string();
    options.archive_path.assign(archive.begin(), archive.end());
    options.destination.assign(dest.begin(), dest.end());
    options.overwrite = OverwritePolicy::kAlways;
    return RunExtraction(options, reporter, fs);
  }

  // Finishes what the run left, as the next run into the folder starts by.
  void Recover() {
    if (!fs::exists(dest_)) return;
    std::u8string dest = dest_.generic_u8string();
    // Uses the real file system: a sticky wrapper would fail the recovery too.
    Result<std::vector<std::string>> leftovers =
        RecoverDestination(SystemFileSystem(), std::string(dest.begin(), dest.end()));
    ASSERT_TRUE(leftovers.ok()) << leftovers.error().message;
    EXPECT_TRUE(leftovers->empty());
  }

  struct Mode {
    bool sticky;
    bool threaded;
  };
  void Sweep(const SweepCase& c, const Fault& fault, Mode mode, Tally& tally);
};

// If an extraction makes 12 changes, this takes 13 faulted or counting runs after the undisturbed
// one: 12 that each hit a fault, and a last that hits none.
void FaultSweepTest::Sweep(const SweepCase& c, const Fault& fault, Mode mode, Tally& tally) {
  const bool sticky = mode.sticky;
  Prepare(c);
  // The wider snapshot also covers the archive and parents such as "missing"; the narrower one
  // sees only what is inside the destination.
  auto before = Stamped(work_);
  auto dest_before = Stamped(dest_);
  ASSERT_TRUE(Extract(SystemFileSystem()).ok()) << g_printed;
  auto after = Stamped(work_);
  auto dest_after = Stamped(dest_);
  // If the update changed nothing, the old and new states could not be told apart below.
  ASSERT_NE(before, after);

  for (int n = 1;; ++n) {
    // Bounds a sweep in which each run still reaches change n.
    ASSERT_LT(n, 10000) << "the run never passes";
    std::string step = std::string(c.label) + (mode.threaded ? ", on workers, " : ", ") +
                       fault.cause + (sticky ? "from" : "at") + " change " + std::to_string(n);
    // The step before may have left the new installation, so each one starts from a fresh tree and
    // a fresh counter.
    Prepare(c);
    FailingAt failing(SystemFileSystem(), n, fault.fault, sticky, mode.threaded);
    Status result = Extract(failing);
    if (failing.injected() == 0) {  // every change has failed once: done
      ASSERT_TRUE(result.ok()) << step << ": " << g_printed;
      // `after` came from a run without the wrapper, so this also shows that wrapping and workers
      // do not alter the outcome.
      EXPECT_EQ(Stamped(work_), after) << step;
      return;
    }
    ++tally.runs;
    tally.injected += failing.injected();
    ++tally.first_failed[static_cast<std::size_t>(failing.first_failed())];
    step += std::string(" (") + kOpNames[static_cast<std::size_t>(failing.first_failed())] + ")";
    if (!result) {
      const Error& e = result.error();
      EXPECT_EQ(ResultCode(e.kind), fault.code) << step << ": " << e.message;
      // rfind from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(e.message.rfind(fault.cause, 0), 0u) << step << ": " << e.message;
      // For "Disque plein : /t/dest/app.exe" this is "/t/dest/app.exe", which the printed output
      // must mention as well.
      std::string path = e.message.substr(e.message.find(" : ") + 3);
      EXPECT_NE(g_printed.find(path), std::string::npos) << step << ": " << g_printed;
      // Checked before any recovery: with a single fault the failing run must do its own undoing.
      // A sticky fault can break the undoing too, so it falls through.
      if (!sticky) {
        EXPECT_EQ(Stamped(work_), before) << step << ": " << e.message;
        continue;
      }
    }
    // A fault after the commit point, or one that also stopped the undoing:
    // the next run must find either the old installation or the new one.
    ASSERT_NO_FATAL_FAILURE(Recover()) << step;
    // Under a sticky fault the reported result decides which state is due. Without one, only a
    // successful run gets here, so the full new state is required.
    if (sticky)  // a folder made for the destination itself may stay, empty
      EXPECT_EQ(Stamped(dest_), result ? dest_after : dest_before) << step;
    else
      EXPECT_EQ(Stamped(work_), after) << step;
  }
}

TEST_F(FaultSweepTest, EveryFailingFileOperationIsRolledBackOrHarmless) {
  Tally tally;
  for (const SweepCase& c : Cases()) {
    // Written once per case, before its sweeps: the archive lies inside work_ and is part of their
    // snapshots.
    WriteFile(work_ / "u.zip", BuildZip(c.update));
    for (const Fault& fault : kFaults)
      for (bool sticky : {false, true})
        for (bool threaded : {false, true}) {
          // A failed ASSERT leaves only Sweep itself; this wrapper makes it end the test.
          ASSERT_NO_FATAL_FAILURE(Sweep(c, fault, {sticky, threaded}, tally));
        }
  }
  std::printf("fault sweep: %d runs, %d faults injected; first fault by operation:", tally.runs,
              tally.injected);
  for (std::size_t op = 0; op < kOps; ++op)
    std::printf(" %s %d", kOpNames[op], tally.first_failed[op]);
  std::printf("\n");
  // Each kind of change must have been failed, or the sweep misses a path.
  for (std::size_t op = 0; op < kOps; ++op) {
    // Windows has no execute bit to set, so this operation may go unreached there.
    if (NIMBAL_WINDOWS && static_cast<Op>(op) == Op::kSetMode) continue;
    EXPECT_GT(tally.first_failed[op], 0) << kOpNames[op] << " never failed";
  }
}

}  // namespace
}  // namespace unzip::testing
