/*
 * Loads an archive into memory, decodes its entries into one large buffer and writes slices of
 * that buffer out as files. Decoding and writing share one scheme: entry indices are sorted by
 * size and threads claim them from an atomic counter. Entry i owns the bytes of the buffer from
 * starts[i] on, so threads work without locks as long as the caller's ranges do not overlap.
 * Failures travel as exceptions, and the first one caught among the threads is rethrown to the
 * caller.
 */
#include "phases.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>

namespace floor_bench {
namespace {

std::runtime_error SystemError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Largest entries first: the shortest finish two workers can reach
// without splitting an entry.
std::vector<size_t> LargestFirst(const std::vector<Entry>& entries) {
  // Indices are sorted rather than entries, because starts is looked up by the original index.
  // Sizes 5, 9, 5 give the order 1, 0, 2.
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries[a].size > entries[b].size; });
  return order;
}

// Runs `work(entry index)` for every entry on `threads` threads; the first
// exception thrown by any of them is thrown again here.
template <typename Work>
void OnThreads(const std::vector<size_t>& order, int threads, Work work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto worker = [&] {
    try {
      // The atomic increment hands each position to exactly one thread.
      for (size_t i = next++; i < order.size(); i = next++) work(order[i]);
    } catch (...) {
      std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
      // Moves the counter to the end so that the other threads stop once their current entry is
      // done.
      next = order.size();
    }
  };
  std::vector<std::jthread> pool;
  // Counts from 1 because the calling thread works too: 2 threads start one extra, and 1 starts
  // none.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // Destroying the jthreads joins them, which must happen before failure is read without the lock.
  pool.clear();
  if (failure) std::rethrow_exception(failure);
}

void WriteFile(const std::string& path, const uint8_t* data, uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw SystemError("cannot create", path);
  while (size > 0) {
    // A call may write less than asked, so the loop advances by what was really written; an
    // interrupted call is simply repeated.
    ssize_t wrote = ::write(fd, data, std::min<uint64_t>(size, 1u << 30));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ::close(fd);
      throw SystemError("cannot write", path);
    }
    data += wrote;
    size -= static_cast<uint64_t>(wrote);
  }
  // Some file systems report a failed write only on close, so its result counts too.
  if (::close(fd) != 0) throw SystemError("cannot close", path);
}

// Every folder that holds an entry, each parent before its children.
std::set<std::string> Folders(const std::vector<Entry>& entries) {
  std::set<std::string> folders;
  for (const Entry& entry : entries) {
    // Adds every prefix that ends before a slash: "a/b/c.txt" gives "a" and "a/b". The set drops
    // duplicates and sorts "a" before "a/b".
    for (size_t slash = entry.name.find('/'); slash != std::string::npos;
         slash = entry.name.find('/', slash + 1)) {
      folders.insert(entry.name.substr(0, slash));
    }
  }
  return folders;
}

}  // namespace

void ReadWhole(const std::string& path, std::vector<uint8_t>& into) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open", path);
  size_t done = 0;
  // The size of the buffer decides how much is read, so the caller must size it beforehand.
  while (done < into.size()) {
    ssize_t got = ::read(fd, into.data() + done, std::min<size_t>(into.size() - done, 1u << 30));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      throw SystemError("cannot read", path);
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
}

void InflateAll(const std::vector<uint8_t>& archive, const std::vector<Entry>& entries,
                const std::vector<uint64_t>& starts, std::vector<uint8_t>& out, int threads) {
  OnThreads(LargestFirst(entries), threads, [&](size_t i) {
    // One decompressor per entry costs a few microseconds; kept simple.
    thread_local struct Decompressor {
      // Made on a thread's first entry, reused for its later ones and freed when the thread ends.
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      ~Decompressor() { libdeflate_free_decompressor(d); }
    } decompressor;
    const Entry& entry = entries[i];
    if (entry.offset + entry.compressed > archive.size()) {
      throw std::runtime_error("entry past the archive's end: " + entry.name);
    }
    const uint8_t* in = archive.data() + entry.offset;
    uint8_t* to = out.data() + starts[i];
    if (entry.method == 0) {
      if (entry.compressed != entry.size) throw std::runtime_error("stored sizes differ");
      std::memcpy(to, in, entry.size);
      return;
    }
    if (entry.method != 8) throw std::runtime_error("neither stored nor deflate: " + entry.name);
    size_t produced = 0;
    // When given a place for the count, libdeflate accepts output shorter than the buffer, so the
    // size needs its own check.
    if (libdeflate_deflate_decompress(decompressor.d, in, entry.compressed, to, entry.size,
                                      &produced) != LIBDEFLATE_SUCCESS ||
        produced != entry.size) {
      throw std::runtime_error("corrupt deflate data: " + entry.name);
    }
  });
}

void WriteAll(const std::string& root, const std::vector<Entry>& entries,
              const std::vector<uint64_t>& starts, const std::vector<uint8_t>& out, int threads) {
  // All folders are made here before any thread starts, since a file may be written before others
  // of its folder. One that already exists is accepted.
  for (const std::string& folder : Folders(entries)) {
    std::string path = root + "/" + folder;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      throw SystemError("cannot create folder", path);
    }
  }
  OnThreads(LargestFirst(entries), threads, [&](size_t i) {
    WriteFile(root + "/" + entries[i].name, out.data() + starts[i], entries[i].size);
  });
}

}  // namespace floor_bench
