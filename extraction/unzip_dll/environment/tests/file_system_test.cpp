// The system file system seam: what it lists and reads, and that each
// failure comes back as an error naming its path.
#include "environment/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "environment/unique_handle_windows.h"
#endif

namespace unzip {
namespace {

// generic_u8string gives forward slashes on every platform but returns a char8_t string, so its
// bytes are copied into a plain one.
std::string Utf8(const std::filesystem::path& path) {
  auto text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // One folder per test name keeps the tests out of each other's files. It is removed first in
    // case an earlier run ended before TearDown.
    root_ = std::filesystem::temp_directory_path() / "unzip-file-system-tests" / test;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string At(const std::string& name) const { return Utf8(root_ / name); }

  // Writes through the standard library, not through fs_, so a listing or reading test does not
  // depend on CreateNew. The temporary stream closes the file at the end of the statement.
  void Put(const std::string& name, const std::string& data) {
    std::ofstream(root_ / name, std::ios::binary) << data;
  }

  FileSystem& fs_ = SystemFileSystem();
  std::filesystem::path root_;
};

TEST_F(FileSystemTest, ListsEachEntryOnceWithoutTheDotNames) {
  Put("a.txt", "a");
  Put(".hidden", "h");
  std::filesystem::create_directory(root_ / "bin");
  auto names = fs_.List(Utf8(root_));
  ASSERT_TRUE(names.ok()) << names.error().message;
  // The test does not rely on the order List returns, so the names are sorted before comparing.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a.txt", "bin"}));
}

TEST_F(FileSystemTest, AFailureNamesItsPath) {
  std::filesystem::create_directory(root_ / "folder");
  Put("file.txt", "f");
  struct Case {
    const char* what;
    std::string path;
    Status status;
  };
  // List, ReadSmallFile and CreateNew return different result types; this reduces each to a Status
  // so that one table can hold them all.
  auto failure = [](const auto& result) -> Status {
    if (result.ok()) return Status::Ok();
    return result.error();
  };
  // The calls run while the array is being built, so the folder and the file must already exist at
  // this point.
  const Case cases[] = {
      {"list a missing folder", At("missing"), failure(fs_.List(At("missing")))},
      {"list a file", At("file.txt"), failure(fs_.List(At("file.txt")))},
      {"read a missing file", At("missing.txt"), failure(fs_.ReadSmallFile(At("missing.txt")))},
      {"read a folder", At("folder"), failure(fs_.ReadSmallFile(At("folder")))},
      {"create where a folder is", At("folder"), failure(fs_.CreateNew(At("folder")))},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.status.ok()) << c.what;
    EXPECT_NE(c.status.error().message.find(c.path), std::string::npos)
        << c.what << ": " << c.status.error().message;
  }
}

TEST_F(FileSystemTest, WrittenBytesReadBackWholeAcrossManyBuffers) {
  std::string data(10000, '\0');
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a buffer lost,
  // repeated or swapped changes the text. Position 0 holds 0 and position 256 holds 1 (1792 + 1,
  // modulo 256).
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  auto file = fs_.CreateNew(At("data.bin"));
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()).ok());
  ASSERT_TRUE((*file)->Close().ok());
  auto text = fs_.ReadSmallFile(At("data.bin"));
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, data);

  // A second create of the same name must be refused, not truncate the file just written.
  auto again = fs_.CreateNew(At("data.bin"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind, ErrorKind::kWrite);
}

#ifdef _WIN32
constexpr DWORD kHalf = 8192;

// Read access and read sharing only, as ReadSmallFile's own open needs.
UniqueHandle OpenToRead(const std::wstring& path) {
  return UniqueHandle(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Whether a read of the locked second half by another handle is refused,
// as Windows does and wine does not.
bool LockedAgainstOthers(const std::wstring& path) {
  // The lock does not bind the handle that took it, so the probe needs a handle of its own.
  UniqueHandle other = OpenToRead(path);
  char byte = 0;
  DWORD got = 0;
  OVERLAPPED at{};
  // On a handle opened without overlapped I/O, the OVERLAPPED offset sets where this synchronous
  // read starts: byte 8192, the first one locked.
  at.Offset = kHalf;
  return !ReadFile(other.get(), &byte, 1, &got, &at);
}

// A range locked by another handle makes ReadFile fail part way: the text
// read so far must not pass for the whole file.
TEST_F(FileSystemTest, AReadFailurePartWayIsAnErrorNotShortText) {
  Put("locked.txt", std::string(kHalf, 'x') + std::string(kHalf, 'y'));
  std::wstring wide = (root_ / "locked.txt").wstring();
  UniqueHandle holder = OpenToRead(wide);
  ASSERT_TRUE(holder.valid());
  // Reading the file whole while the holder is open but nothing is locked shows that the later
  // failure comes from the lock and not from a sharing conflict.
  auto unlocked = fs_.ReadSmallFile(At("locked.txt"));
  ASSERT_TRUE(unlocked.ok()) << unlocked.error().message;
  ASSERT_EQ(unlocked->size(), 2 * kHalf);

  OVERLAPPED second_half{};
  second_half.Offset = kHalf;
  // Locks bytes 8192 to 16383 and leaves the first half readable. Failing immediately keeps the
  // test from waiting on a lock it cannot get.
  ASSERT_TRUE(LockFileEx(holder.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         kHalf, 0, &second_half));
  // Where the probe can read the locked byte, ReadSmallFile would rightly succeed too, so there is
  // nothing to test.
  if (!LockedAgainstOthers(wide)) GTEST_SKIP() << "this system does not enforce range locks";
  auto text = fs_.ReadSmallFile(At("locked.txt"));
  ASSERT_FALSE(text.ok()) << "read " << text->size() << " bytes as if whole";
  EXPECT_NE(text.error().message.find(At("locked.txt")), std::string::npos) << text.error().message;
}
#endif

}  // namespace
}  // namespace unzip
