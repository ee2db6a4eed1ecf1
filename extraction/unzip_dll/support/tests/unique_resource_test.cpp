/*
 * Checks that a handle's owner closes it exactly once, whether by leaving the scope, moving,
 * resetting or an explicit Close. The traits stand in for a system handle and log each close in a
 * static list, which the tests compare with the handles they expect, in order.
 */
#include "support/unique_resource.h"

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

namespace unzip {
namespace {

// Handles are small numbers; the close calls are recorded, and one handle
// refuses to close, as a file whose last write did not reach the disk.
constexpr int kRefusesToClose = 13;

struct RecordingTraits {
  using Value = int;
  static constexpr int Invalid() { return -1; }
  static bool Valid(int handle) { return handle >= 0; }
  static bool Close(int handle) {
    closed.push_back(handle);
    return handle != kRefusesToClose;
  }
  // Shared by all the tests, hence the clearing in SetUp.
  static inline std::vector<int> closed;
};
using Owner = UniqueResource<RecordingTraits>;

class UniqueResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { RecordingTraits::closed.clear(); }
  static const std::vector<int>& Closed() { return RecordingTraits::closed; }
};

TEST_F(UniqueResourceTest, ClosesOnceWhenAThrowLeavesTheScope) {
  try {
    Owner owner(3);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(Closed(), std::vector<int>{3});
  { Owner empty; }
  EXPECT_EQ(Closed(), std::vector<int>{3});
}

TEST_F(UniqueResourceTest, AMovedHandleIsClosedOnlyByItsLastOwner) {
  {
    Owner first(4);
    Owner second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), 4);
    Owner third;
    third = std::move(second);
    // `third` still holds 4 here; the close comes at the end of the block.
    EXPECT_TRUE(Closed().empty());
  }
  EXPECT_EQ(Closed(), std::vector<int>{4});
}

TEST_F(UniqueResourceTest, MoveAssignmentClosesTheHandleItReplaces) {
  Owner kept(5);
  Owner incoming(6);
  kept = std::move(incoming);
  EXPECT_EQ(Closed(), std::vector<int>{5});
  // Moving an owner onto itself must neither close the handle nor lose it.
  Owner& same = kept;
  kept = std::move(same);
  EXPECT_EQ(kept.get(), 6);
  EXPECT_EQ(Closed(), std::vector<int>{5});
}

TEST_F(UniqueResourceTest, ReleaseHandsOverAndResetReplaces) {
  Owner owner(7);
  EXPECT_EQ(owner.release(), 7);
  EXPECT_FALSE(owner.valid());
  owner.reset(8);
  owner.reset(9);
  // Closes 9 and leaves the owner empty. The 7 is missing from the list because release gave it up
  // unclosed.
  owner.reset();
  EXPECT_EQ(Closed(), (std::vector<int>{8, 9}));
}

TEST_F(UniqueResourceTest, CloseReportsTheSystemsAnswerAndNeverClosesTwice) {
  Owner fine(10);
  EXPECT_TRUE(fine.Close());
  Owner refused(kRefusesToClose);
  EXPECT_FALSE(refused.Close());
  // A failed close still empties the owner, so 13 is logged once and not tried again.
  EXPECT_FALSE(refused.valid());
  EXPECT_TRUE(refused.Close());  // nothing left to close
  EXPECT_EQ(Closed(), (std::vector<int>{10, kRefusesToClose}));
}

}  // namespace
}  // namespace unzip
