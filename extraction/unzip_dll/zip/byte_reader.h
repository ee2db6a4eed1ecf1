#pragma once
// A bounds-checked little-endian cursor over a byte span. A read past the
// end yields zeros and marks the reader failed; callers check ok() once a
// record is read rather than after every field.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/little_endian.h"

namespace unzip {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t remaining() const { return bytes_.size(); }

  uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
  uint64_t U64() { return Little(8); }

  // The next `n` bytes; an empty span (and failure) when fewer remain.
  std::span<const uint8_t> Take(size_t n) {
    if (n > bytes_.size()) {
      ok_ = false;
      bytes_ = {};
      return {};
    }
    auto head = bytes_.first(n);
    bytes_ = bytes_.subspan(n);
    return head;
  }
  std::string TakeString(size_t n) {
    auto bytes = Take(n);
    return std::string(bytes.begin(), bytes.end());
  }
  void Skip(size_t n) { (void)Take(n); }

 private:
  uint64_t Little(size_t n) { return LoadLittle(Take(n)); }

  std::span<const uint8_t> bytes_;
  bool ok_ = true;
};

}  // namespace unzip
