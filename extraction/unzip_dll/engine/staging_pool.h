#pragma once
// Stages files on worker threads ahead of the calling thread, which takes
// their results one by one, in order, and does every callback itself.
// While it waits for a result, the calling thread stages files too.
// Work started ahead of the results taken is bounded by bytes, so that a
// failure or an abort wastes little; the next result awaited always runs.
// Each thread keeps its decoders' memory from one file to the next.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "codecs/shared/block_cache.h"
#include "support/error.h"

namespace unzip {

struct StagingWork {
  std::function<Status()> job;
  uint64_t bytes = 0;
  bool on_caller = false;  // needs the calling thread (a password prompt, say)
  // Work that needs the calling thread only sometimes (an encrypted file:
  // a worker tries the password known so far). A worker starts `job` only
  // once `ready` says so; the caller runs `fallback` instead when the work
  // has not started by the time it is awaited, or when `job` was refused
  // a password.
  std::function<bool()> ready = nullptr;
  std::function<Status()> fallback = nullptr;
};

class StagingPool {
 public:
  StagingPool(std::vector<StagingWork> work, std::size_t threads, uint64_t ahead_bytes);
  StagingPool(const StagingPool&) = delete;
  StagingPool& operator=(const StagingPool&) = delete;
  ~StagingPool();  // starts nothing more, waits for the jobs running

  // The result of work `index`, taken in increasing order from 0; work on
  // the caller runs here.
  Status Take(std::size_t index);

 private:
  void Serve();
  // Runs the next work that may start, on this thread; false if none.
  bool RunNext(std::unique_lock<std::mutex>& lock);
  bool MayStart() const;
  Status Await(std::unique_lock<std::mutex>& lock, std::size_t index);
  static Status RunHere(std::unique_lock<std::mutex>& lock, const std::function<Status()>& job);

  std::vector<StagingWork> work_;
  std::vector<Status> results_;
  std::vector<std::exception_ptr> thrown_;
  std::vector<char> done_;
  uint64_t ahead_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_;  // the awaited result is there
  std::condition_variable room_;   // a worker may start more
  std::size_t next_ = 0;           // next work that may start
  std::size_t taken_ = 0;          // results taken so far
  std::size_t awaited_ = SIZE_MAX;
  uint64_t in_flight_ = 0;
  bool stopping_ = false;
  codecs::BlockCache caller_blocks_;
  std::vector<std::thread> workers_;
};

// Worker threads beside the calling thread, which works too while it
// waits: none when the file system may not be used from several threads.
std::size_t StagingThreads(bool fs_thread_safe);

}  // namespace unzip
