#include "environment/unique_fd_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>

namespace unzip {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The descriptor number is reused by the next open, so a second close by a
// stale owner would close someone else's file.
TEST(UniqueFdTest, AStaleOwnerNeverClosesTheNumberAgain) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd writer(ends[1]);
  UniqueFd reader(ends[0]);
  int number = reader.get();
  UniqueFd moved(std::move(reader));
  ASSERT_TRUE(moved.Close());
  EXPECT_FALSE(IsOpen(number));

  UniqueFd reused(::dup(writer.get()));
  ASSERT_EQ(reused.get(), number);
  moved.reset();
  reader.reset();
  EXPECT_TRUE(IsOpen(number));
}

TEST(UniqueFdTest, ClosesAtTheEndOfItsScope) {
  int number;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    number = fd.get();
    EXPECT_TRUE(IsOpen(number));
  }
  EXPECT_FALSE(IsOpen(number));
}

TEST(UniqueDirTest, ClosesTheFolderItOpened) {
  UniqueDir dir(::opendir("."));
  ASSERT_TRUE(dir.valid());
  int number = ::dirfd(dir.get());
  EXPECT_TRUE(dir.Close());
  EXPECT_FALSE(IsOpen(number));
}

// Whether the system lists a mapping of `path` (asking the memory itself
// would not tell under qemu-i386, which keeps the host's pages reserved).
bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.ends_with(" " + path)) return true;
  return false;
}

TEST(UniqueMappedViewTest, UnmapsAtTheEndOfItsScopeAndNotWhenMovedFrom) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("unzip-mapped-view-" + std::to_string(::getpid())))
          .string();
  std::ofstream(path) << std::string(8192, 'm');
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  void* base = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd.get(), 0);
  ASSERT_NE(base, MAP_FAILED);
  {
    UniqueMappedView owner(std::span(static_cast<uint8_t*>(base), 8192));
    UniqueMappedView moved(std::move(owner));
    owner.reset();
    EXPECT_TRUE(IsMapped(path));
  }
  EXPECT_FALSE(IsMapped(path));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace unzip
