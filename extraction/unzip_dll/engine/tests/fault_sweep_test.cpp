// The file system failing at each operation in turn: every failure leaves
// the destination as it was, nothing of ours behind, and the cause named.
#include "engine_fixture.h"
#include "extraction.h"
#include "file_system.h"

namespace unzip::testing {
namespace {

// Passes every call to the real file system, except the N-th change.
class FailingAt final : public FileSystem {
 public:
  FailingAt(FileSystem& real, int fail_at, Error error)
      : real_(real), fail_at_(fail_at), error_(std::move(error)) {}

  int calls() const { return calls_; }

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    if (Trip()) return error_;
    Result<std::unique_ptr<WritableFile>> file = real_.CreateNew(path);
    if (!file) return file.error();
    return std::unique_ptr<WritableFile>(new File(*this, std::move(*file)));
  }
  Result<std::string> ReadSmallFile(const std::string& p) override {
    return real_.ReadSmallFile(p);
  }
  Status Rename(const std::string& f, const std::string& t) override {
    return Trip() ? Status(error_) : real_.Rename(f, t);
  }
  Status RemoveFile(const std::string& p) override {
    return Trip() ? Status(error_) : real_.RemoveFile(p);
  }
  Status RemoveFolder(const std::string& p) override {
    return Trip() ? Status(error_) : real_.RemoveFolder(p);
  }
  Status MakeFolder(const std::string& p) override {
    return Trip() ? Status(error_) : real_.MakeFolder(p);
  }
  Status MakeSymlink(const std::string& t, const std::string& p) override {
    return Trip() ? Status(error_) : real_.MakeSymlink(t, p);
  }
  Status SetModified(const std::string& p, int64_t m) override {
    return Trip() ? Status(error_) : real_.SetModified(p, m);
  }
  Status SetExecutable(const std::string& p) override {
    return Trip() ? Status(error_) : real_.SetExecutable(p);
  }
  Result<FileInfo> Stat(const std::string& p) override { return real_.Stat(p); }
  Result<uint64_t> FreeSpace(const std::string& p) override { return real_.FreeSpace(p); }
  Result<std::vector<std::string>> List(const std::string& p) override { return real_.List(p); }
  Status RemoveLater(const std::string& p) override { return real_.RemoveLater(p); }

 private:
  class File final : public WritableFile {
   public:
    File(FailingAt& owner, std::unique_ptr<WritableFile> real)
        : owner_(owner), real_(std::move(real)) {}
    Status Write(const uint8_t* d, std::size_t n) override {
      return owner_.Trip() ? Status(owner_.error_) : real_->Write(d, n);
    }
    Status Sync() override { return owner_.Trip() ? Status(owner_.error_) : real_->Sync(); }
    Status Close() override {
      Status closed = real_->Close();  // the handle is released either way
      return owner_.Trip() ? Status(owner_.error_) : closed;
    }

   private:
    FailingAt& owner_;
    std::unique_ptr<WritableFile> real_;
  };

  bool Trip() { return ++calls_ == fail_at_; }

  FileSystem& real_;
  int fail_at_;
  Error error_;
  int calls_ = 0;
};

class FaultSweepTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ZipItem big = File("lib/data.bin", std::string(70000, 'd'));
    big.deflate = true;
    WriteFile(work_ / "u.zip", BuildZip({File("app.exe", "new app"), big,
                                         File("new/deep/x.txt", "x"), Folder("new/empty/")}));
  }

  // The installation before each run.
  std::map<std::string, std::string> Reinstall() {
    std::filesystem::remove_all(dest_);
    Install({{"app.exe", "old app"}, {"lib/data.bin", "old data"}});
    return Snapshot(dest_);
  }

  Status Extract(FileSystem& fs) {
    UnzipCallbackRecord callbacks{};
    Reporter reporter(callbacks, 2, false);
    ExtractOptions options;
    std::u8string archive = (work_ / "u.zip").generic_u8string();
    std::u8string dest = dest_.generic_u8string();
    options.archive_path.assign(archive.begin(), archive.end());
    options.destination.assign(dest.begin(), dest.end());
    options.overwrite = OverwritePolicy::kAlways;
    return RunExtraction(options, reporter, fs);
  }
};

TEST_F(FaultSweepTest, EveryFailingFileOperationIsRolledBackOrHarmless) {
  Reinstall();
  FailingAt counting(SystemFileSystem(), INT32_MAX, Error{});
  ASSERT_TRUE(Extract(counting).ok());
  std::map<std::string, std::string> after = Snapshot(dest_);
  int operations = counting.calls();
  ASSERT_GT(operations, 15);

  const Error faults[] = {{ErrorKind::kWrite, "Disque plein : injecté"},
                          {ErrorKind::kFileInUse, "Fichier en cours d'utilisation : injecté"}};
  for (const Error& fault : faults) {
    for (int n = 1; n <= operations; ++n) {
      std::map<std::string, std::string> before = Reinstall();
      FailingAt fs(SystemFileSystem(), n, fault);
      Status result = Extract(fs);
      if (!result) {
        EXPECT_EQ(result.error().kind, fault.kind) << "step " << n;
        EXPECT_EQ(Snapshot(dest_), before) << "step " << n << ": " << result.error().message;
        continue;
      }
      // Only cleanup after the commit may fail unseen; the next run
      // finishes it.
      ASSERT_TRUE(Extract(SystemFileSystem()).ok());
      EXPECT_EQ(Snapshot(dest_), after) << "step " << n;
    }
  }
}

}  // namespace
}  // namespace unzip::testing
