/*
 * Exercises the Windows handle owners on real system handles: a move between owners, a close by
 * scope exit or by hand, and the values that count as empty.
 */
#include "environment/unique_handle_windows.h"

#include <gtest/gtest.h>

#include <utility>

namespace unzip {
namespace {

// GetHandleInformation fails on a value that is not an open handle of this process, so its result
// is the answer and the flags are dropped.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(UniqueHandleTest, ClosesOnceThroughItsLastOwner) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());
  HANDLE raw = event.get();
  {
    UniqueHandle moved(std::move(event));
    EXPECT_FALSE(event.valid());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueHandleTest, NullAndInvalidOwnNothing) {
  EXPECT_FALSE(UniqueHandle(nullptr).valid());
  EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE).valid());
  EXPECT_TRUE(UniqueHandle(nullptr).Close());
}

TEST(UniqueFindHandleTest, ClosesTheSearchItStarted) {
  WIN32_FIND_DATAW data;
  UniqueFindHandle find(FindFirstFileW(L".\\*", &data));
  ASSERT_TRUE(find.valid());
  EXPECT_TRUE(find.Close());
  EXPECT_FALSE(find.valid());
}

}  // namespace
}  // namespace unzip
