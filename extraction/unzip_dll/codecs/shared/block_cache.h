#pragma once
// Decoders' large buffers, kept from one entry to the next on the same
// thread: an archive of many entries then takes its windows, dictionaries
// and blocks from the system once per worker, not once per entry, and
// their pages stay mapped. Outside a cache's scope, buffers come from and
// go back to the system directly.
#include <cstddef>
#include <vector>

namespace unzip::codecs {

struct Block {
  void* data = nullptr;
  size_t bytes = 0;
};

class BlockCache {
 public:
  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache();

  // Makes `cache` the one this thread's buffers use while it lives.
  class Scope {
   public:
    explicit Scope(BlockCache& cache);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    BlockCache* previous_;
  };

  // At least `bytes`, uninitialised: a kept block of about that size when
  // this thread's cache has one, else new memory. Throws std::bad_alloc.
  static Block Take(size_t bytes);
  // Keeps `block` for a later Take on this thread, or frees it.
  static void Return(Block block);

  // This thread's cache, if any.
  static BlockCache* Current();

  size_t kept_blocks() const { return kept_.size(); }
  size_t kept_bytes() const { return kept_bytes_; }

 private:
  Block TakeKept(size_t bytes);
  void Keep(Block block);
  void FreeKept(std::vector<Block>::iterator block);

  std::vector<Block> kept_;
  size_t kept_bytes_ = 0;
};

}  // namespace unzip::codecs
