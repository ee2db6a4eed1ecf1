// bench_floor ARCHIVE MANIFEST DEST [THREADS]
// Times, in one process, the three things every extraction of ARCHIVE into
// the empty folder DEST must do at the least: read the archive (read(2)
// into memory), inflate every entry with libdeflate on THREADS threads (2 by
// default) into memory, and write every file on THREADS threads. Prints
// one line, "read_s=… inflate_s=… write_s=… floor_s=…", the last being the
// sum. The buffers are allocated and touched before each phase's clock.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "manifest.h"
#include "phases.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Phase>
double Seconds(Phase phase) {
  auto start = Clock::now();
  phase();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Zero-filled, so that every page is mapped before the clock starts.
std::vector<uint8_t> TouchedBuffer(uint64_t size) { return std::vector<uint8_t>(size, 0); }

int Run(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: bench_floor ARCHIVE MANIFEST DEST [THREADS]\n");
    return 2;
  }
  const std::string archive_path = argv[1];
  const std::string dest = argv[3];
  const int threads = argc == 5 ? std::stoi(argv[4]) : 2;
  const std::vector<floor_bench::Entry> entries = floor_bench::ReadManifest(argv[2]);

  struct stat info {};
  if (::stat(archive_path.c_str(), &info) != 0) {
    std::fprintf(stderr, "cannot stat %s: %s\n", archive_path.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<uint64_t> starts;
  uint64_t total = 0;
  for (const auto& entry : entries) {
    starts.push_back(total);
    total += entry.size;
  }

  std::vector<uint8_t> archive = TouchedBuffer(static_cast<uint64_t>(info.st_size));
  double read_s = Seconds([&] { floor_bench::ReadWhole(archive_path, archive); });
  std::vector<uint8_t> out = TouchedBuffer(total);
  double inflate_s =
      Seconds([&] { floor_bench::InflateAll(archive, entries, starts, out, threads); });
  double write_s = Seconds([&] { floor_bench::WriteAll(dest, entries, starts, out, threads); });
  std::printf("read_s=%.4f inflate_s=%.4f write_s=%.4f floor_s=%.4f\n", read_s, inflate_s, write_s,
              read_s + inflate_s + write_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_floor: %s\n", e.what());
    return 1;
  }
}
