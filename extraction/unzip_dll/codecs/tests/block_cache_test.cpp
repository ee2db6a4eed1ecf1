// Decoder buffers come back to the thread's cache and serve the next
// entry; outside a cache they are plain allocations, and a cache keeps
// only a bounded amount.
#include "codecs/shared/block_cache.h"

#include <gtest/gtest.h>

#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs {
namespace {

const void* AddressOfNew(size_t size) {
  RawBuffer<uint8_t> buffer(size);
  buffer[size - 1] = 1;  // writable to its end
  return buffer.data();
}

TEST(BlockCache, AFinishedBufferServesTheNextOneOfAboutItsSize) {
  BlockCache cache;
  BlockCache::Scope keeping(cache);
  const void* first = AddressOfNew(1 << 20);
  EXPECT_EQ(cache.kept_blocks(), 1u);
  EXPECT_EQ(AddressOfNew((1 << 20) - 100), first);
  // Far smaller requests do not take the large block, nor larger ones.
  EXPECT_NE(AddressOfNew(1000), first);
  EXPECT_NE(AddressOfNew(2 << 20), first);
  EXPECT_EQ(AddressOfNew(1 << 20), first);
}

TEST(BlockCache, GrowingKeepsTheContentAndReturnsTheOldBlock) {
  BlockCache cache;
  BlockCache::Scope keeping(cache);
  RawBuffer<uint32_t> buffer(1000);
  for (uint32_t i = 0; i < 1000; ++i) buffer[i] = i * 7;
  buffer.Resize(300000);
  EXPECT_EQ(cache.kept_blocks(), 1u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(buffer[i], i * 7);
  RawBuffer<uint32_t> moved = std::move(buffer);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(moved[999], 999u * 7);
}

TEST(BlockCache, KeepsAFewBlocksAndOnlyInsideItsScope) {
  BlockCache cache;
  {
    BlockCache::Scope keeping(cache);
    {
      std::vector<RawBuffer<uint8_t>> many;
      for (size_t i = 1; i <= 20; ++i) many.emplace_back(i << 16);
    }
    EXPECT_EQ(cache.kept_blocks(), 8u);
    EXPECT_EQ(cache.kept_bytes(), size_t{(13 + 20) * 8 / 2} << 16);  // the 8 largest
    BlockCache inner;
    BlockCache::Scope nested(inner);
    { RawBuffer<uint8_t> buffer(1 << 16); }
    EXPECT_EQ(inner.kept_blocks(), 1u);
  }
  { RawBuffer<uint8_t> outside(1 << 16); }
  EXPECT_EQ(cache.kept_blocks(), 8u);
}

TEST(BlockCache, ANewDictionaryDoesNotSitBesideAnOldOneKept) {
  BlockCache cache;
  BlockCache::Scope keeping(cache);
  constexpr size_t kDictionary = size_t{200} << 20;
  { RawBuffer<uint8_t> first(kDictionary); }
  // A 32-bit process does not keep it at all.
  EXPECT_EQ(cache.kept_blocks(), sizeof(void*) < 8 ? 0u : 1u);
  RawBuffer<uint8_t> second(kDictionary + 1);
  EXPECT_EQ(cache.kept_blocks(), 0u);
}

}  // namespace
}  // namespace unzip::codecs
