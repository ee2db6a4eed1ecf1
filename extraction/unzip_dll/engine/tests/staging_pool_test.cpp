// Results come back in order on the calling thread, each work done once,
// work marked for the caller done there, and work ahead bounded by bytes.
#include "engine/staging_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "codecs/shared/raw_buffer.h"

namespace unzip {
namespace {

// A decoder's buffer on one file is the one it gets on the next file
// staged on the same thread: memory is taken once per worker.
TEST(StagingPool, EachThreadKeepsDecoderMemoryFromOneFileToTheNext) {
  for (std::size_t threads : {0u, 1u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kCount = 40;
    std::mutex mutex;
    std::map<std::thread::id, std::set<const void*>> buffers;
    std::map<std::thread::id, int> fresh;  // files that found nothing kept
    std::vector<StagingWork> work;
    for (std::size_t i = 0; i < kCount; ++i) {
      work.push_back({[&]() -> Status {
                        codecs::BlockCache* cache = codecs::BlockCache::Current();
                        if (cache == nullptr) return Error{ErrorKind::kInternal, "no cache"};
                        bool found = cache->kept_blocks() > 0;
                        codecs::RawBuffer<uint8_t> window(4 << 20);
                        std::lock_guard<std::mutex> lock(mutex);
                        buffers[std::this_thread::get_id()].insert(window.data());
                        fresh[std::this_thread::get_id()] += found ? 0 : 1;
                        return Status::Ok();
                      },
                      1, false});
    }
    StagingPool pool(std::move(work), threads, 1 << 20);
    for (std::size_t i = 0; i < kCount; ++i) ASSERT_TRUE(pool.Take(i).ok());
    for (const auto& [thread, seen] : buffers) EXPECT_EQ(seen.size(), 1u);
    for (const auto& [thread, count] : fresh) EXPECT_EQ(count, 1);
  }
}

TEST(StagingPool, TakesEveryResultInOrderAndRunsCallerWorkOnTheCaller) {
  for (std::size_t threads : {0u, 1u, 3u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kCount = 200;
    std::atomic<int> runs[kCount] = {};
    std::thread::id caller = std::this_thread::get_id();
    std::vector<StagingWork> work;
    for (std::size_t i = 0; i < kCount; ++i) {
      bool on_caller = i % 7 == 3;
      work.push_back({[&, i, on_caller]() -> Status {
                        ++runs[i];
                        if (on_caller && std::this_thread::get_id() != caller)
                          return Error{ErrorKind::kInternal, "off the calling thread"};
                        return Error{ErrorKind::kWrite, std::to_string(i)};
                      },
                      i % 5, on_caller});
    }
    StagingPool pool(std::move(work), threads, 16);
    for (std::size_t i = 0; i < kCount; ++i) {
      Status s = pool.Take(i);
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error().kind, ErrorKind::kWrite) << s.error().message;
      EXPECT_EQ(s.error().message, std::to_string(i));
    }
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

// Encrypted files: workers wait until a password is known, the caller
// runs the fallback for what was not started or was refused a password.
TEST(StagingPool, WorkWaitingForAPasswordFallsBackToTheCaller) {
  for (std::size_t threads : {0u, 1u, 2u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kCount = 20;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> known{false};
    std::atomic<bool> misplaced{false};
    std::vector<std::atomic<int>> jobs(kCount), fallbacks(kCount);
    auto refused = [](std::size_t i) { return i % 7 == 3; };
    std::vector<StagingWork> work;
    for (std::size_t i = 0; i < kCount; ++i) {
      StagingWork w{[&, i]() -> Status {
                      ++jobs[i];
                      if (!known.load()) misplaced = true;
                      if (refused(i)) return Error{ErrorKind::kPassword, "refusé"};
                      return Status::Ok();
                    },
                    1, false};
      w.ready = [&] { return known.load(); };
      w.fallback = [&, i]() -> Status {
        ++fallbacks[i];
        if (std::this_thread::get_id() != caller) misplaced = true;
        known = true;
        return Status::Ok();
      };
      work.push_back(std::move(w));
    }
    StagingPool pool(std::move(work), threads, 100);
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_TRUE(pool.Take(i).ok()) << i;
    EXPECT_FALSE(misplaced.load());
    for (std::size_t i = 0; i < kCount; ++i) {
      bool on_worker = threads > 0 && i > 0;
      EXPECT_EQ(jobs[i].load(), on_worker ? 1 : 0) << i;
      EXPECT_EQ(fallbacks[i].load(), !on_worker || refused(i) ? 1 : 0) << i;
    }
  }
}

TEST(StagingPool, StartsNoMoreAheadThanItsBudgetAndStopsAtDestruction) {
  std::atomic<int> started{0};
  std::vector<StagingWork> work;
  for (int i = 0; i < 50; ++i)
    work.push_back({[&] {
                      ++started;
                      return Status::Ok();
                    },
                    10, false});
  // Waits for the workers to get `count` works started, then gives them
  // time to (wrongly) start more.
  auto settles_at = [&](int count) {
    for (int i = 0; i < 500 && started.load() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return started.load();
  };
  {
    StagingPool pool(std::move(work), 2, 35);
    EXPECT_EQ(settles_at(3), 3);  // 30 bytes ahead; a fourth would make 40
    ASSERT_TRUE(pool.Take(0).ok());
    EXPECT_EQ(settles_at(4), 4);
  }
  EXPECT_EQ(started.load(), 4);  // nothing started after the pool is gone
}

TEST(StagingPool, TheAwaitedWorkRunsWhateverItWeighs) {
  std::vector<StagingWork> work;
  work.push_back({[] { return Status::Ok(); }, uint64_t{1} << 40, false});
  work.push_back({[] { return Status::Ok(); }, uint64_t{1} << 40, false});
  StagingPool pool(std::move(work), 1, 1);
  EXPECT_TRUE(pool.Take(0).ok());
  EXPECT_TRUE(pool.Take(1).ok());
}

TEST(StagingPool, WhatAWorkThrowsIsThrownOnTheCaller) {
  for (std::size_t threads : {0u, 1u}) {
    std::vector<StagingWork> work;
    work.push_back({[]() -> Status { throw std::bad_alloc(); }, 1, false});
    StagingPool pool(std::move(work), threads, 100);
    EXPECT_THROW((void)pool.Take(0), std::bad_alloc) << threads;
  }
}

}  // namespace
}  // namespace unzip
