#include "environment/unique_fd_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <span>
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

// msync(2) refuses memory that is no longer mapped.
bool IsMapped(std::span<uint8_t> view) { return ::msync(view.data(), view.size(), MS_ASYNC) == 0; }

TEST(UniqueMappedViewTest, UnmapsAtTheEndOfItsScopeAndNotWhenMovedFrom) {
  std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) * 2;
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  std::span<uint8_t> view(static_cast<uint8_t*>(base), size);
  {
    UniqueMappedView owner(view);
    UniqueMappedView moved(std::move(owner));
    owner.reset();
    EXPECT_TRUE(IsMapped(view));
  }
  EXPECT_FALSE(IsMapped(view));
}

}  // namespace
}  // namespace unzip
