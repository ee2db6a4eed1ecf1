/*
 * Workers and the calling thread claim jobs in index order through the cursor next_ and leave each
 * outcome in a slot of the same index, where Take collects it. Shared state is touched under
 * mutex_, which is let go while a job runs or a thread waits. Workers sleep on room_ until Take
 * frees part of the byte budget; the caller sleeps on ready_ until the job named by awaited_ ends.
 */
#include "engine/staging_pool.h"

#include <algorithm>

namespace unzip {

StagingPool::StagingPool(std::vector<StagingWork> work, std::size_t threads, uint64_t ahead_bytes)
    : work_(std::move(work)),
      results_(work_.size()),
      thrown_(work_.size()),
      done_(work_.size(), 0),
      ahead_bytes_(ahead_bytes) {
  // With no workers, Take runs the jobs itself, so a fallback, which may ask for a password,
  // replaces the job meant for a worker.
  if (threads == 0)
    for (StagingWork& w : work_) {
      w.on_caller = true;
      if (w.fallback) w.job = std::move(w.fallback);
    }
  for (std::size_t i = 0; i < threads && i < work_.size(); ++i)
    workers_.emplace_back([this] { Serve(); });
}

StagingPool::~StagingPool() {
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between its test
    // and its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool StagingPool::MayStart() const {
  // The first half lets a job larger than the whole budget run once its turn comes; otherwise
  // Await would wait forever.
  return next_ == taken_ || in_flight_ + work_[next_].bytes <= ahead_bytes_;
}

bool StagingPool::RunNext(std::unique_lock<std::mutex>& lock) {
  while (next_ < work_.size() && work_[next_].on_caller) ++next_;
  if (stopping_ || next_ == work_.size() || !MayStart()) return false;
  if (work_[next_].ready && !work_[next_].ready()) return false;
  std::size_t index = next_++;
  in_flight_ += work_[index].bytes;
  lock.unlock();
  Status result;
  std::exception_ptr thrown;
  try {
    result = work_[index].job();
  } catch (...) {  // out of memory, mostly: thrown again on the caller
    // An exception leaving a worker's thread function would end the process.
    thrown = std::current_exception();
  }
  lock.lock();
  results_[index] = std::move(result);
  thrown_[index] = thrown;
  done_[index] = 1;
  if (index == awaited_) ready_.notify_one();
  return true;
}

void StagingPool::Serve() {
  codecs::BlockCache blocks;
  codecs::BlockCache::Scope keeping(blocks);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (RunNext(lock)) continue;
    if (next_ == work_.size()) return;
    room_.wait(lock);
  }
}

Status StagingPool::RunHere(std::unique_lock<std::mutex>& lock,
                            const std::function<Status()>& job) {
  lock.unlock();
  Status result = job();
  lock.lock();
  return result;
}

Status StagingPool::Await(std::unique_lock<std::mutex>& lock, std::size_t index) {
  const StagingWork& work = work_[index];
  while (done_[index] == 0) {
    if (RunNext(lock)) continue;
    // Held back for a password that only this thread may ask for.
    if (next_ == index && work.fallback) {
      // Claims the job before RunHere unlocks, so no worker can start it. Its bytes were not yet
      // counted, hence none are subtracted.
      ++next_;
      return RunHere(lock, work.fallback);
    }
    awaited_ = index;
    ready_.wait(lock);
  }
  awaited_ = SIZE_MAX;
  // A finished job keeps its share of the budget until taken here.
  in_flight_ -= work.bytes;
  if (thrown_[index]) std::rethrow_exception(thrown_[index]);
  Status result = std::move(results_[index]);
  if (!result && result.error().kind == ErrorKind::kPassword && work.fallback)
    return RunHere(lock, work.fallback);
  return result;
}

Status StagingPool::Take(std::size_t index) {
  codecs::BlockCache::Scope keeping(caller_blocks_);
  std::unique_lock<std::mutex> lock(mutex_);
  Status result = work_[index].on_caller ? RunHere(lock, work_[index].job) : Await(lock, index);
  taken_ = index + 1;
  room_.notify_all();
  return result;
}

std::size_t StagingThreads(bool fs_thread_safe) {
  if (!fs_thread_safe) return 0;
  // One thread a core, the caller's included; more would only add memory.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // An unknown core count of 0 becomes 1 and gives no worker; 2 or more give one.
  return std::min<std::size_t>(cores, 2) - 1;
}

}  // namespace unzip
