#pragma once
// The output of reduce and implode: the last 8 KiB written, and the match
// being copied when the output space ran out. Both formats read bytes
// before the start of the output as zeros, which the zeroed window gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace unzip::codecs {

class LzHistory {
 public:
  static constexpr uint32_t kWindowSize = 8192;

  explicit LzHistory(uint64_t size) : remaining_(size) {}

  // Nothing is waiting to be handed out: the next symbol may be decoded.
  bool idle() const { return match_left_ == 0 && literal_waiting_ == 0; }
  bool finished() const { return remaining_ == 0 && idle(); }

  void Literal(uint8_t byte) {
    if (remaining_ == 0) return;
    Put(byte);
    literal_waiting_ = 1;
    --remaining_;
  }

  // `distance` 1..kWindowSize; bytes beyond the entry's size are dropped.
  void Match(uint32_t distance, uint32_t length) {
    match_distance_ = distance;
    match_left_ = static_cast<uint32_t>(std::min<uint64_t>(length, remaining_));
    remaining_ -= match_left_;
  }

  size_t Flush(std::span<uint8_t> out) {
    size_t n = 0;
    if (literal_waiting_ != 0 && n < out.size()) {
      out[n++] = window_[(position_ - 1) & kMask];
      literal_waiting_ = 0;
    }
    for (; match_left_ != 0 && n < out.size(); --match_left_) {
      uint8_t byte = window_[(position_ - match_distance_) & kMask];
      Put(byte);
      out[n++] = byte;
    }
    return n;
  }

 private:
  static constexpr uint32_t kMask = kWindowSize - 1;

  void Put(uint8_t byte) { window_[position_++ & kMask] = byte; }

  std::array<uint8_t, kWindowSize> window_{};
  uint32_t position_ = 0;  // wraps: only its low bits are used
  uint32_t match_distance_ = 0;
  uint32_t match_left_ = 0;
  uint32_t literal_waiting_ = 0;
  uint64_t remaining_;  // bytes of the entry not yet decoded
};

}  // namespace unzip::codecs
