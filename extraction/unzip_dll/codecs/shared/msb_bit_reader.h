#pragma once
// Reads bits most significant first from bytes in memory. Past the end it
// yields zeros and remembers that it overran, so a parser can run to a
// checkpoint and then ask whether its input was complete.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace unzip::codecs {

class MsbBitReader {
 public:
  MsbBitReader(std::span<const uint8_t> bytes, size_t bit_position)
      : bytes_(bytes), next_(bit_position / 8) {
    Refill();
    Skip(static_cast<int>(bit_position % 8));
  }

  // The next `n` (1..32) bits without taking them.
  uint32_t Peek(int n) {
    if (count_ < n) Refill();
    return static_cast<uint32_t>(bits_ >> (64 - n));
  }
  void Skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  uint32_t Read(int n) {
    uint32_t value = Peek(n);
    Skip(n);
    return value;
  }
  bool Bit() { return Read(1) != 0; }

  size_t bit_position() const { return next_ * 8 - static_cast<size_t>(count_); }
  bool overran() const { return bit_position() > bytes_.size() * 8; }

 private:
  // Eight bytes at once while they are there: the bits past the whole
  // bytes taken are the input's own, and will be ORed in again unchanged.
  void Refill() {
    if (bytes_.size() >= 8 && next_ <= bytes_.size() - 8) {
      uint64_t word;
      std::memcpy(&word, bytes_.data() + next_, 8);
      bits_ |= BigEndian(word) >> count_;
      next_ += static_cast<size_t>(63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
      bits_ |= byte << (56 - count_);
      count_ += 8;
      ++next_;
    }
  }

  static uint64_t BigEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }

  std::span<const uint8_t> bytes_;
  size_t next_;  // counts the zero bytes fed past the end too
  uint64_t bits_ = 0;
  int count_ = 0;
};

}  // namespace unzip::codecs
