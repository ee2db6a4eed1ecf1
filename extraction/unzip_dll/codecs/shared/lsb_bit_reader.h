#pragma once
// Reads bits least significant first from input handed over in pieces:
// the bytes taken wait in a 64-bit word until used. Reading past what was
// taken yields zeros and is remembered, so that a decoder can tell an
// early end from damage.
#include <cstddef>
#include <cstdint>
#include <span>

namespace unzip::codecs {

class LsbBitReader {
 public:
  // Takes bytes from the front of `in` while they fit; returns how many.
  size_t Fill(std::span<const uint8_t> in) {
    size_t taken = 0;
    while (count_ <= 56 && taken < in.size()) {
      bits_ |= uint64_t{in[taken++]} << count_;
      count_ += 8;
    }
    return taken;
  }

  int available() const { return count_; }

  // The next `n` (0..32) bits without taking them.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1)); }
  void Skip(int n) {
    if (n > count_) {
      overran_ = true;
      n = count_;
    }
    bits_ >>= n;
    count_ -= n;
  }
  uint32_t Read(int n) {
    uint32_t value = Peek(n);
    Skip(n);
    return value;
  }

  bool overran() const { return overran_; }

 private:
  uint64_t bits_ = 0;
  int count_ = 0;
  bool overran_ = false;
};

}  // namespace unzip::codecs
