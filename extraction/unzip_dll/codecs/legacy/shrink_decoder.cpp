/*
 * Rebuilds LZW strings from a table in which each added code holds one byte and the code before
 * it, so a string comes out last byte first. Step reads a code, expands it into string_, adds an
 * entry made of the previous code and the new string's first byte, and leaves the string pending
 * for Flush. string_ holds one string at a time, so the pending part must be flushed before the
 * next Step overwrites it.
 */
#include "codecs/legacy/shrink_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/legacy/legacy_decoder.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr uint32_t kControl = 256;
constexpr uint32_t kWiden = 1;
constexpr uint32_t kPartialClear = 2;
constexpr uint16_t kFirstFree = 257;
constexpr uint16_t kCodes = 8192;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 13;
// Lies above 8191, the largest 13-bit code, so no code read can equal it.
constexpr uint16_t kNone = 0xffff;

class ShrinkDecoder final : public LegacyDecoder {
 public:
  // One Step reads at most two codes, a control code and its argument: 2 * 13 = 26 bits.
  explicit ShrinkDecoder(uint64_t size) : LegacyDecoder(2 * kMaxWidth), remaining_(size) {
    for (uint16_t code = 0; code < kFirstFree; ++code) used_[code] = true;
  }

 private:
  size_t Flush(std::span<uint8_t> out) override {
    size_t n = std::min(out.size(), pending_end_ - pending_begin_);
    std::memcpy(out.data(), string_.data() + pending_begin_, n);
    pending_begin_ += n;
    return n;
  }

  bool Finished() const override { return remaining_ == 0 && pending_begin_ == pending_end_; }

  Status Step(LsbBitReader& bits) override {
    uint32_t code = bits.Read(width_);
    if (code == kControl) return Control(bits.Read(width_));
    if (previous_ == kNone) {
      if (code > 0xff) return DamagedStream("premier code LZW hors des octets");
      string_[kCodes - 1] = static_cast<uint8_t>(code);
      Output(kCodes - 1);
    } else {
      // Expand must come before Add and Output: a code not yet in the table is built from first_,
      // previous_ and next_free_ as the last Step left them.
      auto start = Expand(static_cast<uint16_t>(code));
      if (!start) return start.error();
      Add(string_[*start]);
      Output(*start);
    }
    previous_ = static_cast<uint16_t>(code);
    return Status::Ok();
  }

  Status Control(uint32_t what) {
    if (what == kWiden && width_ < kMaxWidth) {
      ++width_;
    } else if (what == kPartialClear) {
      PartialClear();
    } else {
      return DamagedStream("code de contrôle LZW invalide");
    }
    return Status::Ok();
  }

  // Writes the code's string at the end of string_, backwards; returns
  // where it starts. A free code is only valid as the very next one to be
  // added, whose string is the previous one's and its first byte again.
  Result<size_t> Expand(uint16_t code) {
    size_t start = kCodes;
    if (!used_[code]) {
      if (code != next_free_) return DamagedStream("code LZW non défini");
      string_[--start] = first_;
      code = previous_;
    }
    // Stopping at 1 keeps index 0 for the plain byte written after the loop.
    while (code >= kFirstFree) {
      // A cycle, through codes reused after a clear, fills the buffer.
      if (!used_[code] || start == 1) return DamagedStream("code LZW non défini");
      string_[--start] = suffix_[code];
      code = prefix_[code];
    }
    string_[--start] = static_cast<uint8_t>(code);
    return start;
  }

  // The previous code's string and the first byte of the current one.
  void Add(uint8_t first) {
    // A full table drops the new entry; decoding goes on with the codes it has until a partial
    // clear frees some.
    if (next_free_ == kCodes) return;
    prefix_[next_free_] = previous_;
    suffix_[next_free_] = first;
    used_[next_free_] = true;
    highest_used_ = std::max(highest_used_, next_free_);
    next_free_ = NextFree(next_free_);
  }

  void Output(size_t start) {
    first_ = string_[start];
    // The last string is cut where the entry's size is reached.
    size_t length = std::min<uint64_t>(kCodes - start, remaining_);
    remaining_ -= length;
    pending_begin_ = start;
    pending_end_ = start + length;
  }

  void PartialClear() {
    // Prefixes are marked before anything is freed, so one clear removes only the ends of chains.
    // With 257 = 'a' + x, 258 = 257 + y and 259 = 'b' + z, codes 258 and 259 go; 257 stays
    // although its only extension is gone, and 258 is the next free code.
    std::array<bool, kCodes> is_prefix{};
    for (uint16_t code = kFirstFree; code <= highest_used_; ++code) {
      if (used_[code]) is_prefix[prefix_[code]] = true;
    }
    uint16_t highest = kFirstFree - 1;
    for (uint16_t code = kFirstFree; code <= highest_used_; ++code) {
      if (!is_prefix[code]) used_[code] = false;
      if (used_[code]) highest = code;
    }
    highest_used_ = highest;
    next_free_ = NextFree(kFirstFree - 1);
  }

  // The lowest free code above `code`, or kCodes.
  uint16_t NextFree(uint16_t code) const {
    do {
      ++code;
    } while (code < kCodes && used_[code]);
    return code;
  }

  std::array<uint16_t, kCodes> prefix_{};
  std::array<uint8_t, kCodes> suffix_{};
  std::array<bool, kCodes> used_{};
  std::array<uint8_t, kCodes> string_{};
  size_t pending_begin_ = 0;
  size_t pending_end_ = 0;
  uint64_t remaining_;
  int width_ = kMinWidth;
  uint16_t previous_ = kNone;
  uint8_t first_ = 0;  // of the previous code's string
  uint16_t next_free_ = kFirstFree;
  uint16_t highest_used_ = kFirstFree - 1;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeShrinkDecoder(uint64_t size) {
  return std::make_unique<ShrinkDecoder>(size);
}

}  // namespace unzip::codecs
