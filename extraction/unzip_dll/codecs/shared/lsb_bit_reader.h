#pragma once
// Reads bits least significant first from input handed over in pieces:
// the bytes taken wait in a 64-bit word until used. Reading past what was
// taken yields zeros and is remembered, so that a decoder can tell an
// early end from damage. The legacy methods read with it, and Zstandard's
// table descriptions through the span reader below.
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

// The same reader over bytes all in memory, kept full before each read.
class LsbSpanBitReader {
 public:
  explicit LsbSpanBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint32_t Peek(int n) { return Full().Peek(n); }
  void Skip(int n) { Full().Skip(n); }
  uint32_t Read(int n) { return Full().Read(n); }
  bool overran() const { return reader_.overran(); }
  // Bytes the bits read so far come from, the last one partly.
  size_t bytes_used() const { return taken_ - static_cast<size_t>(reader_.available() / 8); }

 private:
  LsbBitReader& Full() {
    if (reader_.available() <= 56) taken_ += reader_.Fill(bytes_.subspan(taken_));
    return reader_;
  }

  std::span<const uint8_t> bytes_;
  size_t taken_ = 0;
  LsbBitReader reader_;
};

}  // namespace unzip::codecs
