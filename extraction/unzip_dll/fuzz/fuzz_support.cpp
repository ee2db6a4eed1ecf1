/*
 * Turns raw input into fields, scratch files and byte sources for the fuzz targets. FuzzedBytes
 * and MemorySource are views that shrink from the front and own nothing, so the input must outlive
 * them.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#if NIMBAL_WINDOWS
#include <process.h>
#define NIMBAL_GETPID _getpid
#else
#include <unistd.h>
#define NIMBAL_GETPID getpid
#endif

namespace unzip::fuzz {

void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

uint8_t FuzzedBytes::Byte() {
  if (rest_.empty()) return 0;
  uint8_t value = rest_.front();
  rest_ = rest_.subspan(1);
  return value;
}

// Low byte first: 0x34 0x12 gives 0x1234, and a lone 0x34 gives 0x0034. Reading the low byte in
// its own statement fixes the order of the two reads.
uint16_t FuzzedBytes::U16() {
  uint16_t low = Byte();
  return static_cast<uint16_t>(low | Byte() << 8);
}

uint32_t FuzzedBytes::U32() {
  uint32_t low = U16();
  return low | static_cast<uint32_t>(U16()) << 16;
}

std::span<const uint8_t> FuzzedBytes::Take(size_t n) {
  auto taken = rest_.first(std::min(n, rest_.size()));
  rest_ = rest_.subspan(taken.size());
  return taken;
}

std::string_view FuzzedBytes::Line() {
  auto end = std::find(rest_.begin(), rest_.end(), uint8_t{0});
  size_t length = static_cast<size_t>(end - rest_.begin());
  std::string_view line(reinterpret_cast<const char*>(rest_.data()), length);
  // Without a zero byte, length is all that is left and length + 1 would overrun, so min stops at
  // the end.
  rest_ = rest_.subspan(std::min(length + 1, rest_.size()));
  return line;
}

namespace {

struct Scratch {
  Scratch() {
    root =
        std::filesystem::temp_directory_path() / ("nimbal-fuzz-" + std::to_string(NIMBAL_GETPID()));
    // Process ids are reused, so a folder of this name may be left from a run that aborted.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

class MemorySource final : public ByteSource {
 public:
  // A piece of 0 would make each Read return 0, which a reader can take for the end, so it is
  // raised to 1.
  MemorySource(std::span<const uint8_t> bytes, size_t piece)
      : rest_(bytes), piece_(std::max<size_t>(piece, 1)) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    size_t n = std::min({out.size(), rest_.size(), piece_});
    std::copy_n(rest_.begin(), n, out.begin());
    rest_ = rest_.subspan(n);
    return n;
  }

 private:
  std::span<const uint8_t> rest_;
  size_t piece_;
};

}  // namespace

const std::filesystem::path& ScratchRoot() {
  static Scratch scratch;
  return scratch.root;
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a failed last write shows in the stream state checked next.
  out.close();
  Check(static_cast<bool>(out), "cannot write the scratch file");
}

std::unique_ptr<ByteSource> MakeMemorySource(std::span<const uint8_t> bytes, size_t piece) {
  return std::make_unique<MemorySource>(bytes, piece);
}

}  // namespace unzip::fuzz
