#pragma once
// The bytes a run will write, summed from sizes the archive declares. The
// sum saturates instead of wrapping around, so that no declared size can
// make a huge update look small enough for the free space.
#include <cstdint>
#include <limits>

namespace unzip {

class SpaceNeeded {
 public:
  // `doubled`: line ends are converted, which may double the size.
  void Add(uint64_t size, bool doubled) { bytes_ = Sum(bytes_, Bytes(size, doubled)); }
  // Takes back what Add counted; once saturated, the sum stays so.
  void Remove(uint64_t size, bool doubled) {
    if (bytes_ != kMost) bytes_ -= Bytes(size, doubled);
  }
  uint64_t bytes() const { return bytes_; }

 private:
  static constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

  static uint64_t Bytes(uint64_t size, bool doubled) { return doubled ? Sum(size, size) : size; }
  static uint64_t Sum(uint64_t a, uint64_t b) { return a > kMost - b ? kMost : a + b; }

  uint64_t bytes_ = 0;
};

}  // namespace unzip
