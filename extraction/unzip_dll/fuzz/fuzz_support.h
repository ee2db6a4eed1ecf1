#pragma once
// What the fuzz targets share: a reader of the fuzzed bytes, a scratch file
// for the parts of the reader that only read files, and a check that stops
// the run loudly when an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "zip/methods/byte_source.h"

namespace unzip::fuzz {

// Prints `what` and aborts, so that libFuzzer (or the replay) reports the
// input as a finding.
[[noreturn]] void Fail(std::string_view what);

inline void Check(bool condition, std::string_view what) {
  if (!condition) Fail(what);
}

// Takes fixed-size fields from the front of the input; past the end, zeros.
class FuzzedBytes {
 public:
  FuzzedBytes(const uint8_t* data, size_t size) : rest_(data, size) {}

  uint8_t Byte();
  uint16_t U16();
  uint32_t U32();
  // Up to `n` bytes.
  std::span<const uint8_t> Take(size_t n);
  // Up to the next zero byte (which is dropped), or everything left.
  std::string_view Line();
  std::span<const uint8_t> Rest() const { return rest_; }
  bool empty() const { return rest_.empty(); }

 private:
  std::span<const uint8_t> rest_;
};

// A folder of this process's own under the temporary folder, removed at
// exit.
const std::filesystem::path& ScratchRoot();

// Writes `bytes` to `path`, replacing it.
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Bytes from memory, handed out in pieces of at most `piece` bytes so that
// readers see their input split at odd places.
std::unique_ptr<ByteSource> MakeMemorySource(std::span<const uint8_t> bytes, size_t piece);

}  // namespace unzip::fuzz
