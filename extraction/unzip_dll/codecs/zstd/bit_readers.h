#pragma once
// The two ways Zstandard packs bits: table descriptions are read forward
// from the lowest bit; entropy-coded streams backward from a 1-bit end mark
// in their last byte. Reads never touch memory outside the span; bits past
// either end read as zeros and are reported as overrun.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace unzip::codecs::zstd {

static_assert(std::endian::native == std::endian::little, "bit readers load little-endian words");

// How a backward stream ended: the format wants every bit used, exactly.
enum class StreamEnd { kExact, kOverrun, kBitsLeft, kNoEndMark };

// The bits of `bytes` starting at bit `from`, `count` <= 56 of them.
class BitWindow {
 public:
  BitWindow() = default;
  explicit BitWindow(std::span<const uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

  uint64_t Bits(int64_t from, unsigned count) const {
    if (from < 0) {
      int64_t kept = from + count;
      return kept <= 0 ? 0 : (WordAt(0) & Mask(static_cast<unsigned>(kept))) << -from;
    }
    return (WordAt(static_cast<size_t>(from >> 3)) >> (from & 7)) & Mask(count);
  }

  size_t size() const { return size_; }

 private:
  static uint64_t Mask(unsigned count) { return (uint64_t{1} << count) - 1; }

  uint64_t WordAt(size_t byte) const {
    uint64_t word = 0;
    if (byte + sizeof word <= size_) {
      std::memcpy(&word, data_ + byte, sizeof word);
    } else if (byte < size_) {
      std::memcpy(&word, data_ + byte, size_ - byte);
    }
    return word;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

class ForwardBits {
 public:
  explicit ForwardBits(std::span<const uint8_t> bytes) : window_(bytes) {}

  uint32_t Peek(unsigned count) const { return static_cast<uint32_t>(window_.Bits(bit_, count)); }
  void Skip(unsigned count) { bit_ += count; }
  uint32_t Read(unsigned count) {
    uint32_t value = Peek(count);
    Skip(count);
    return value;
  }
  bool Overrun() const { return bit_ > static_cast<int64_t>(window_.size()) * 8; }
  size_t BytesUsed() const { return static_cast<size_t>((bit_ + 7) / 8); }

 private:
  BitWindow window_;
  int64_t bit_ = 0;
};

class BackwardBits {
 public:
  // False when the stream is empty or its last byte lacks the end mark.
  bool Start(std::span<const uint8_t> bytes) {
    window_ = BitWindow(bytes);
    if (bytes.empty() || bytes.back() == 0) return false;
    bit_ = static_cast<int64_t>(bytes.size()) * 8 - 8 + std::bit_width(bytes.back()) - 1;
    return true;
  }

  uint64_t Read(unsigned count) {
    bit_ -= count;
    return window_.Bits(bit_, count);
  }
  uint32_t Peek(unsigned count) const {
    return static_cast<uint32_t>(window_.Bits(bit_ - count, count));
  }
  void Skip(unsigned count) { bit_ -= count; }
  bool Overrun() const { return bit_ < 0; }
  bool Exhausted() const { return bit_ == 0; }
  StreamEnd End() const {
    return bit_ == 0 ? StreamEnd::kExact : bit_ < 0 ? StreamEnd::kOverrun : StreamEnd::kBitsLeft;
  }

 private:
  BitWindow window_;
  int64_t bit_ = 0;
};

}  // namespace unzip::codecs::zstd
