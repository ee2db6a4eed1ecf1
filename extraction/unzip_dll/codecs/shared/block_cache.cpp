#include "codecs/shared/block_cache.h"

#include <algorithm>
#include <new>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

thread_local BlockCache* current = nullptr;

// A decoder takes a handful of buffers; an archive mixing methods a few
// more. Beyond these, the smallest kept blocks go back to the system. A
// 32-bit process keeps no large dictionary: its address space is short.
constexpr size_t kKeptBlocks = 8;
constexpr size_t kKeptBytes =
    sizeof(void*) < 8 ? size_t{64} << 20 : static_cast<size_t>(kMaxDecoderMemory) + (64u << 20);

// A kept block serves a request only if it is not far larger: a small
// buffer must not sit on a dictionary's memory while the dictionary is
// allocated anew.
bool Fits(const Block& block, size_t bytes) {
  return block.bytes >= bytes && block.bytes - bytes <= std::max(bytes, size_t{64} << 10);
}

bool BySize(const Block& a, const Block& b) { return a.bytes < b.bytes; }

void Free(Block block) { ::operator delete(block.data); }

}  // namespace

BlockCache::~BlockCache() {
  for (const Block& block : kept_) Free(block);
}

BlockCache::Scope::Scope(BlockCache& cache) : previous_(current) { current = &cache; }

BlockCache::Scope::~Scope() { current = previous_; }

BlockCache* BlockCache::Current() { return current; }

Block BlockCache::Take(size_t bytes) {
  if (current != nullptr) {
    if (Block kept = current->TakeKept(bytes); kept.data != nullptr) return kept;
  }
  return {::operator new(bytes), bytes};
}

void BlockCache::Return(Block block) {
  if (block.data == nullptr) return;
  if (current != nullptr) {
    current->Keep(block);
  } else {
    Free(block);
  }
}

Block BlockCache::TakeKept(size_t bytes) {
  auto best = kept_.end();
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (Fits(*it, bytes) && (best == kept_.end() || it->bytes < best->bytes)) best = it;
  }
  if (best != kept_.end()) {
    Block block = *best;
    kept_.erase(best);
    kept_bytes_ -= block.bytes;
    return block;
  }
  // What stays kept and the new block keep within the bound together.
  while (!kept_.empty() && kept_bytes_ > kKeptBytes - std::min(bytes, kKeptBytes)) {
    FreeKept(std::max_element(kept_.begin(), kept_.end(), BySize));
  }
  return {};
}

void BlockCache::Keep(Block block) {
  // Buffers come back from destructors: with no memory left to note this
  // one, it goes back to the system instead of throwing.
  try {
    kept_.push_back(block);
  } catch (const std::bad_alloc&) {
    Free(block);
    return;
  }
  kept_bytes_ += block.bytes;
  while (kept_.size() > kKeptBlocks || kept_bytes_ > kKeptBytes) {
    FreeKept(std::min_element(kept_.begin(), kept_.end(), BySize));
  }
}

void BlockCache::FreeKept(std::vector<Block>::iterator block) {
  kept_bytes_ -= block->bytes;
  Free(*block);
  kept_.erase(block);
}

}  // namespace unzip::codecs
