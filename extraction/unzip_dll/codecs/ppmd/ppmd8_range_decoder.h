#pragma once
// The carry-less range decoder of PPMd variant I. It reads from a window
// of bytes and, past its end, reads zeros and remembers that it did: the
// caller judges whether that was the input's end or a missing piece.
#include <cstdint>

namespace unzip::codecs::ppmd8 {

class RangeDecoder {
 public:
  static constexpr unsigned kInitBytes = 4;

  void SetInput(const uint8_t* next, const uint8_t* end) {
    next_ = next;
    end_ = end;
  }
  const uint8_t* next() const { return next_; }
  bool overran() const { return overran_; }
  // All the encoder flushed was read, and no more.
  bool finished() const { return code_ == 0 && !overran_; }

  // False when the first bytes cannot start a stream.
  bool Init() {
    code_ = 0;
    range_ = 0xFFFFFFFF;
    low_ = 0;
    for (unsigned i = 0; i < kInitBytes; ++i) code_ = code_ << 8 | NextByte();
    return code_ != 0xFFFFFFFF;
  }

  uint32_t range() const { return range_; }

  // Where the code falls among `total` equal parts of the range.
  uint32_t Threshold(uint32_t total) {
    range_ /= total;
    return code_ / range_;
  }

  // Narrows to [start, start + size) of the parts Threshold made.
  void Decode(uint32_t start, uint32_t size) {
    start *= range_;
    low_ += start;
    code_ -= start;
    range_ *= size;
  }

  // The two halves of a binary decision split at `bound`.
  bool BelowBound(uint32_t bound) const { return code_ < bound; }
  void TakeLow(uint32_t bound) { range_ = bound; }
  void TakeHigh(uint32_t bound, uint32_t scale) {
    low_ += bound;
    code_ -= bound;
    range_ = (range_ & ~(scale - 1)) - bound;
  }

  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        // The range straddles a top byte but is small: cut it back to the
        // boundary, which the encoder does too.
        range_ = (0 - low_) & (kBottom - 1);
      }
      code_ = code_ << 8 | NextByte();
      range_ <<= 8;
      low_ <<= 8;
    }
  }

 private:
  static constexpr uint32_t kTop = 1u << 24;
  static constexpr uint32_t kBottom = 1u << 15;

  uint8_t NextByte() {
    if (next_ != end_) return *next_++;
    overran_ = true;
    return 0;
  }

  uint32_t range_ = 0;
  uint32_t code_ = 0;
  uint32_t low_ = 0;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool overran_ = false;
};

}  // namespace unzip::codecs::ppmd8
