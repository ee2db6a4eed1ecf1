#pragma once
// Zstandard's entropy-coded streams, read backward from a 1-bit end mark
// in their last byte (its table descriptions, read forward, go through the
// shared LsbSpanBitReader). Reads never touch memory outside the span;
// reading past the start is reported as overrun.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace unzip::codecs::zstd {

static_assert(std::endian::native == std::endian::little, "bit readers load little-endian words");

// How a backward stream ended: the format wants every bit used, exactly.
enum class StreamEnd { kExact, kOverrun, kBitsLeft, kNoEndMark };

// Reads from a 64-bit word loaded just below the bits still unread, most
// significant bits first; the word moves down as they are used.
class BackwardBits {
 public:
  // False when the stream is empty or its last byte lacks the end mark.
  bool Start(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.back() == 0) return false;
    start_ = bytes.data();
    const unsigned mark_skip = 9 - static_cast<unsigned>(std::bit_width(bytes.back()));
    if (bytes.size() >= sizeof word_) {
      word_at_ = start_ + bytes.size() - sizeof word_;
      std::memcpy(&word_, word_at_, sizeof word_);
      used_ = mark_skip;
    } else {
      // A short stream sits in the word's low bytes; the empty high ones
      // count as already read.
      word_at_ = start_;
      word_ = 0;
      std::memcpy(&word_, start_, bytes.size());
      used_ = 8 * static_cast<unsigned>(sizeof word_ - bytes.size()) + mark_skip;
    }
    return true;
  }

  // Takes up a stream that a faster reader began: the word at `at`, of
  // which `used` bits are already read.
  void Resume(const uint8_t* start, const uint8_t* at, unsigned used) {
    start_ = start;
    word_at_ = at;
    std::memcpy(&word_, at, sizeof word_);
    used_ = used;
  }
  const uint8_t* start() const { return start_; }
  const uint8_t* word_at() const { return word_at_; }
  unsigned used() const { return used_; }

  // Up to 32 bits.
  uint64_t Read(unsigned count) {
    const uint64_t value = Peek(count);
    Skip(count);
    return value;
  }
  // Past the start (an overrun, which callers treat as damage) the value
  // is meaningless but the read stays within the word.
  uint32_t Peek(unsigned count) {
    if (used_ > 32) Refill();
    return static_cast<uint32_t>((word_ << (used_ & 63)) >> 1 >> (63 - count));
  }
  void Skip(unsigned count) { used_ += count; }

  bool Overrun() const { return word_at_ == start_ && used_ > 64; }
  bool Exhausted() const { return word_at_ == start_ && used_ == 64; }
  StreamEnd End() const {
    if (word_at_ != start_) return StreamEnd::kBitsLeft;
    return used_ == 64  ? StreamEnd::kExact
           : used_ > 64 ? StreamEnd::kOverrun
                        : StreamEnd::kBitsLeft;
  }

 private:
  void Refill() {
    if (word_at_ == start_) return;
    size_t step = used_ / 8;
    if (static_cast<size_t>(word_at_ - start_) < step)
      step = static_cast<size_t>(word_at_ - start_);
    word_at_ -= step;
    used_ -= static_cast<unsigned>(step * 8);
    std::memcpy(&word_, word_at_, sizeof word_);
  }

  const uint8_t* start_ = nullptr;
  const uint8_t* word_at_ = nullptr;
  uint64_t word_ = 0;
  unsigned used_ = 0;  // bits of the word already read, from the top
};

// The fast loops' reader of a backward stream: the word's unread bits at
// its top and, just below them, a set bit whose trailing zeros count the
// bits read since the word was loaded, so that a refill needs no other
// count. The word's lowest bit gives way to that mark: at most 63 bits
// are read from one load. Callers keep the word at or above the stream's
// start: a refill moves it down by at most 7 bytes.
struct MarkedBits {
  const uint8_t* at;
  uint64_t bits;

  // From a reader on a whole word, with at most 63 of its bits read.
  static MarkedBits From(const BackwardBits& reader) {
    MarkedBits marked{reader.word_at(), 0};
    marked.Load(reader.used());
    return marked;
  }
  void Load(unsigned skip) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    bits = (word | 1) << skip;
  }
  unsigned Used() const {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));  // never zero: the mark stays
#else
    return static_cast<unsigned>(std::countr_zero(bits));
#endif
  }
  void Refill() {
    const unsigned used = Used();
    at -= used >> 3;
    Load(used & 7);
  }
  // The top `count` bits, count <= 32.
  uint32_t Read(unsigned count) {
    const auto value = static_cast<uint32_t>(bits >> 1 >> (count ^ 63));
    bits <<= count;
    return value;
  }
  // Back to the checked reader.
  void Hand(BackwardBits& reader) const { reader.Resume(reader.start(), at, Used()); }
};

}  // namespace unzip::codecs::zstd
