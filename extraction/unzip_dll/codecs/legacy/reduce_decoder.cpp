/*
 * Decodes a reduced stream in two layers, one small step at a time. The first steps fill 256
 * follower sets; after that each step reads one byte with the help of the previous byte's set and
 * passes it to a state machine, which turns bytes into literals and matches in the history. The
 * base class flushes that history before each step and stops once it reports the entry finished.
 */
#include "codecs/legacy/reduce_decoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "codecs/legacy/legacy_decoder.h"
#include "codecs/shared/lz_history.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr uint8_t kEscape = 0x90;
constexpr int kMaxFollowers = 32;
constexpr int kCountBits = 6;

// Bits of an index into `count` (1..32) followers: at least one.
int IndexBits(int count) { return std::max(1, static_cast<int>(std::bit_width(count - 1u))); }

class ReduceDecoder final : public LegacyDecoder {
 public:
  // A step takes at most 9 bits: a flag and a whole byte. Factor 1 leaves 7 length bits (mask
  // 127), factor 4 leaves 4 (mask 15).
  ReduceDecoder(uint64_t size, int factor)
      : LegacyDecoder(9),
        history_(size),
        length_bits_(8 - factor),
        length_mask_((1u << (8 - factor)) - 1) {}

 private:
  enum class State { kLiteral, kEscaped, kExtraLength, kDistance };

  size_t Flush(std::span<uint8_t> out) override { return history_.Flush(out); }
  bool Finished() const override { return history_.finished(); }

  Status Step(LsbBitReader& bits) override {
    if (sets_read_ < 256) return ReadFollowers(bits);
    auto byte = ReadByte(bits);
    if (!byte) return byte.error();
    Expand(*byte);
    // The byte as read picks the next set, so escape, length and distance bytes count here as well
    // as literals.
    last_ = *byte;
    return Status::Ok();
  }

  // One set's size, or one of its bytes; sets come from 255 down to 0.
  Status ReadFollowers(LsbBitReader& bits) {
    uint8_t set = static_cast<uint8_t>(255 - sets_read_);
    if (set_filled_ < 0) {
      int count = static_cast<int>(bits.Read(kCountBits));
      // Six bits can hold up to 63, more than a row of followers_ has room for.
      if (count > kMaxFollowers) return DamagedStream("ensemble de suivants trop grand");
      counts_[set] = static_cast<uint8_t>(count);
      set_filled_ = 0;
    } else {
      followers_[set][set_filled_++] = static_cast<uint8_t>(bits.Read(8));
    }
    // An empty set is complete as soon as its size is read.
    if (set_filled_ == counts_[set]) {
      ++sets_read_;
      set_filled_ = -1;
    }
    return Status::Ok();
  }

  Result<uint8_t> ReadByte(LsbBitReader& bits) {
    int count = counts_[last_];
    // An empty set has no flag bit: the byte follows directly.
    if (count == 0 || bits.Read(1) != 0) return static_cast<uint8_t>(bits.Read(8));
    uint32_t index = bits.Read(IndexBits(count));
    // Five followers take 3 index bits, so 5 to 7 can be read but name no follower.
    if (index >= static_cast<uint32_t>(count)) return DamagedStream("suivant hors de l'ensemble");
    return followers_[last_][index];
  }

  void Expand(uint8_t byte) {
    switch (state_) {
      case State::kLiteral:
        if (byte == kEscape) {
          state_ = State::kEscaped;
        } else {
          history_.Literal(byte);
        }
        break;
      case State::kEscaped:
        if (byte == 0) {
          history_.Literal(kEscape);
          state_ = State::kLiteral;
          break;
        }
        lead_ = byte;
        length_ = byte & length_mask_;
        state_ = length_ == length_mask_ ? State::kExtraLength : State::kDistance;
        break;
      case State::kExtraLength:
        length_ += byte;
        state_ = State::kDistance;
        break;
      case State::kDistance:
        // With factor 2, lead 0xC5 and byte 0x10 give distance 3 * 256 + 16 + 1 = 785 and length 5
        // + 3 = 8.
        history_.Match(((lead_ >> length_bits_) << 8) + byte + 1u, length_ + 3);
        state_ = State::kLiteral;
        break;
    }
  }

  LzHistory history_;
  int length_bits_;
  uint32_t length_mask_;
  std::array<uint8_t, 256> counts_{};
  std::array<std::array<uint8_t, kMaxFollowers>, 256> followers_{};
  int sets_read_ = 0;
  int set_filled_ = -1;  // -1: the set's size comes next
  uint8_t last_ = 0;
  State state_ = State::kLiteral;
  uint8_t lead_ = 0;  // the byte after the escape: high distance bits, length
  uint32_t length_ = 0;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeReduceDecoder(uint64_t size, int factor) {
  return std::make_unique<ReduceDecoder>(size, factor);
}

}  // namespace unzip::codecs
