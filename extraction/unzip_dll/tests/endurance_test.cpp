// A thousand rounds of calls through the library's entry, in one process,
// each round a mix of what an installer does and what goes wrong: after a
// warm-up, no file descriptor, heap byte or resident page may be gained.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/tests/unzip_call.h"
#include "engine/tests/zip_builder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The runtime has it; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define NIMBAL_ASAN 1
#else
#define NIMBAL_ASAN 0
#endif

namespace unzip::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 1000;
constexpr int kWarmUp = 50;

struct Usage {
  long descriptors = 0;
  long resident_kib = 0;
  std::size_t heap_bytes = 0;  // live allocations: quarantine and caches left out
};

Usage Measure() {
  Usage u;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd"))
    ++u.descriptors;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) u.resident_kib = std::stol(line.substr(6));
#if NIMBAL_ASAN
  u.heap_bytes = __sanitizer_get_current_allocated_bytes();
#else
  u.heap_bytes = mallinfo2().uordblks;
#endif
  return u;
}

struct Operation {
  const char* label;
  int32_t expected;
  std::function<void(UnzipCall&)> set_up;
  const fs::path* archive;
  bool fresh_destination = false;
};

class EnduranceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In memory where we can: each extraction syncs its journal, and a
    // thousand syncs to a disk would be most of the run.
    // One folder a process: builds of several checkouts may run it at once.
    work_ = fs::is_directory("/dev/shm")
                ? fs::path("/dev/shm") / ("unzip-endurance-test-" + std::to_string(getpid()))
                : ScratchFolder("work");
    fs::remove_all(work_);
    fs::create_directories(work_);
    dest_ = work_ / "dest";
    ZipItem big = File("lib/data.bin", std::string(40000, 'e') + "end");
    big.deflate = true;
    update_ = work_ / "update.zip";
    WriteFile(update_, BuildZip({File("app.exe", "new app"), big, File("doc/a/b/readme.txt", "x"),
                                 Folder("empty/")}));
    hostile_ = work_ / "hostile.zip";
    WriteFile(hostile_, BuildZip({File("ok.txt", "fine"), File("../outside.txt", "no")}));
  }

  void TearDown() override { fs::remove_all(work_); }

  std::vector<Operation> Mix() const {
    auto test = [](UnzipCall& c) { c.options.TestZip = 1; };
    auto list = [](UnzipCall& c) { c.options.ExtractList = 1; };
    auto wrong = [](UnzipCall& c) { c.log.passwords = {"not the one"}; };
    auto right = [](UnzipCall& c) { c.log.passwords = {"SECRET"}; };
    return {
        {"extract", UNZIP_OK, nullptr, &update_, true},
        {"replace", UNZIP_OK, nullptr, &update_},
        {"test", UNZIP_OK, test, &update_},
        {"list", UNZIP_OK, list, &update_},
        {"wrong password", UNZIP_ERROR_PASSWORD, wrong, &aes_},
        {"password", UNZIP_OK, right, &zip_crypto_},
        {"hostile entry", UNZIP_ERROR_UNSAFE_ENTRY, nullptr, &hostile_},
    };
  }

  void Round(const std::vector<Operation>& mix, int round) {
    for (const Operation& op : mix) {
      if (op.fresh_destination) fs::remove_all(dest_);
      UnzipCall call(*op.archive, dest_);
      if (op.set_up) op.set_up(call);
      ASSERT_EQ(call.Run(), op.expected)
          << "round " << round << ", " << op.label << ": " << call.log.printed;
    }
  }

  fs::path work_, dest_, update_, hostile_;
  const fs::path aes_ = fs::path(UNZIP_CRYPTO_DATA_DIR) / "7z-AES256-deflate.zip";
  const fs::path zip_crypto_ = fs::path(UNZIP_CRYPTO_DATA_DIR) / "7z-ZipCrypto-store.zip";
};

TEST_F(EnduranceTest, AThousandRoundsGainNoDescriptorNorMemory) {
  std::vector<Operation> mix = Mix();
  Usage start = Measure();
  Usage warm;
  for (int round = 0; round < kRounds; ++round) {
    if (round == kWarmUp) warm = Measure();
    ASSERT_NO_FATAL_FAILURE(Round(mix, round));
  }
  malloc_trim(0);
  Usage end = Measure();
  std::printf(
      "endurance: %d rounds of %zu calls; descriptors %ld/%ld/%ld, resident KiB %ld/%ld/%ld,"
      " heap bytes %zu/%zu/%zu (start/after warm-up/end)\n",
      kRounds, mix.size(), start.descriptors, warm.descriptors, end.descriptors, start.resident_kib,
      warm.resident_kib, end.resident_kib, start.heap_bytes, warm.heap_bytes, end.heap_bytes);
  EXPECT_LE(end.descriptors, warm.descriptors);
  // One byte lost per call would already be 6,650 after the warm-up.
  EXPECT_LT(end.heap_bytes, warm.heap_bytes + 4096);
#if NIMBAL_ASAN
  // Freed blocks sit in the sanitizer's quarantine, which fills the
  // resident set by design; the leak check stands in for it here.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
  EXPECT_LT(end.resident_kib, warm.resident_kib + 1024);
#endif
}

}  // namespace
}  // namespace unzip::testing
