#include "codecs/ppmd/ppmd8_allocator.h"

#include <gtest/gtest.h>

#include <set>

namespace unzip::codecs::ppmd8 {
namespace {

// The model never frees its top unit, but the allocator's walks over free
// blocks must not count on it: with the top unit free, they stop at the
// arena's end (ASan watches the bytes just past it), and the unit is
// handed out again.
constexpr uint32_t kSize = 64 * kUnitSize * 8;

std::unique_ptr<SubAllocator> EmptyArena() {
  auto arena = SubAllocator::Create(kSize);
  if (arena) arena->Reset();
  return arena;
}

// Every unit the arena still hands out, one at a time, each once.
std::set<uint32_t> TakeAllUnits(SubAllocator& arena) {
  std::set<uint32_t> taken;
  for (uint32_t unit; (unit = arena.AllocUnits(0)) != 0;) {
    EXPECT_LE(unit + kUnitSize, kSize);
    EXPECT_TRUE(taken.insert(unit).second) << "handed out twice: " << unit;
  }
  return taken;
}

TEST(Ppmd8AllocatorTest, MergingStopsAtTheArenaEnd) {
  auto arena = EmptyArena();
  ASSERT_NE(arena, nullptr);
  const uint32_t top = arena->AllocContext();
  ASSERT_EQ(top, kSize - kUnitSize);
  arena->FreeUnits(top, 1);
  // The largest blocks use up the free middle; the next one merges the
  // listed blocks, the top unit among them, before taking text.
  while (arena->AllocUnits(kSizeClasses - 1) != 0) {
  }
  EXPECT_TRUE(TakeAllUnits(*arena).count(top));
}

TEST(Ppmd8AllocatorTest, GivingUnitsBackToTheTextStopsAtTheArenaEnd) {
  auto arena = EmptyArena();
  ASSERT_NE(arena, nullptr);
  std::set<uint32_t> contexts;
  for (uint32_t unit; (unit = arena->AllocContext()) != 0 && contexts.insert(unit).second;) {
  }
  ASSERT_TRUE(contexts.count(kSize - kUnitSize));
  for (uint32_t unit : contexts) arena->FreeUnits(unit, 1);
  // Every unit from the lowest one to the top is free: all go back.
  arena->GiveFreeUnitsToText();
  EXPECT_EQ(arena->units_start, kSize);
  EXPECT_EQ(TakeAllUnits(*arena).count(kSize - kUnitSize), 1u);
}

}  // namespace
}  // namespace unzip::codecs::ppmd8
