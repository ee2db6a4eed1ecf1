/*
 * Undoes the delta and x86 filters in place on successive pieces of a block. Both objects keep
 * their state between Undo calls, so pieces must arrive in order, and each block needs new
 * filters.
 */
#include "codecs/xz/xz_filters.h"

#include <array>

#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

class DeltaFilter final : public XzFilter {
 public:
  explicit DeltaFilter(unsigned distance) : distance_(distance) {}

  size_t Undo(std::span<uint8_t> data, bool) override {
    for (uint8_t& byte : data) {
      // history_ is a ring of 256 output bytes whose index wraps by itself. Distance 256 lands on
      // the slot about to be overwritten, which holds the byte from 256 places back. With distance
      // 1, the input 5, 1, 1 becomes 5, 6, 7.
      byte = static_cast<uint8_t>(byte + history_[static_cast<uint8_t>(position_ - distance_)]);
      history_[position_++] = byte;
    }
    return data.size();
  }

 private:
  unsigned distance_;
  std::array<uint8_t, 256> history_{};
  uint8_t position_ = 0;
};

// Turns the absolute targets of E8 (call) and E9 (jump) instructions back
// into relative ones. A recent-bytes mask says whether an E8/E9 byte can
// be an opcode, as the encoder judged it, so both sides skip the same ones.
class X86Filter final : public XzFilter {
 public:
  explicit X86Filter(uint32_t start_offset)
      : position_(start_offset), last_opcode_(start_offset - 5) {}

  size_t Undo(std::span<uint8_t> data, bool last) override {
    size_t done = Convert(data);
    position_ += static_cast<uint32_t>(done);
    return last ? data.size() : done;
  }

 private:
  static constexpr uint32_t kOperandSize = 4;
  static bool IsSignByte(uint8_t byte) { return byte == 0x00 || byte == 0xff; }

  size_t Convert(std::span<uint8_t> data) {
    if (data.size() <= kOperandSize) return 0;
    // Keeps a long run without opcodes from wrapping the 32-bit distance round to a small one.
    // Five places are enough, as ageing that far empties the mask.
    if (position_ - last_opcode_ > kOperandSize + 1) last_opcode_ = position_ - (kOperandSize + 1);
    size_t i = 0;
    // An opcode is handled only with its four operand bytes present, so up to four bytes at the
    // end are held back for the next call.
    for (; i + kOperandSize < data.size(); ++i) {
      if (data[i] != 0xe8 && data[i] != 0xe9) continue;
      uint32_t here = position_ + static_cast<uint32_t>(i);
      AgeMask(here - last_opcode_);
      last_opcode_ = here;
      uint8_t top = data[i + kOperandSize];
      if (IsSignByte(top) && Convertible()) {
        WriteTarget(data.subspan(i + 1, kOperandSize), here + kOperandSize + 1);
        // Skips the operand, whose bytes must not be taken for opcodes.
        i += kOperandSize;
        mask_ = 0;
      } else {
        mask_ |= 1;
        if (IsSignByte(top)) mask_ |= 0x10;
      }
    }
    return i;
  }

  // Shifts the mask by the bytes since the previous candidate opcode.
  void AgeMask(uint32_t distance) {
    if (distance > kOperandSize + 1) {
      mask_ = 0;
      return;
    }
    for (uint32_t k = 0; k < distance; ++k) mask_ = (mask_ & 0x77) << 1;
  }

  bool Convertible() const {
    static constexpr std::array<bool, 8> kAllowed = {true, true,  true,  false,
                                                     true, false, false, false};
    // Passes only if at most one of mask bits 1 to 3 is set and none above. Ageing leaves bit 4
    // clear, so mask_ >> 1 is 0, 1, 2 or 4 and fits the table in WriteTarget.
    return kAllowed[(mask_ >> 1) & 7] && (mask_ >> 1) < 0x10;
  }

  void WriteTarget(std::span<uint8_t> operand, uint32_t next_instruction) {
    static constexpr std::array<uint32_t, 8> kByteOfMask = {0, 1, 2, 2, 3, 3, 3, 3};
    uint32_t source = LoadLittle32(operand.data());
    uint32_t target;
    for (;;) {
      // An opcode at 0x1000 has its next instruction at 0x1005, so a stored 0x1105 becomes 0x100.
      target = source - next_instruction;
      if (mask_ == 0) break;
      uint32_t shift = 24 - kByteOfMask[mask_ >> 1] * 8;
      if (!IsSignByte(static_cast<uint8_t>(target >> shift))) break;
      source = target ^ static_cast<uint32_t>((uint64_t{1} << (shift + 8)) - 1);
    }
    operand[0] = static_cast<uint8_t>(target);
    operand[1] = static_cast<uint8_t>(target >> 8);
    operand[2] = static_cast<uint8_t>(target >> 16);
    // Spreads bit 24 over the top byte, which is thus 0x00 or 0xff again.
    operand[3] = static_cast<uint8_t>(0 - ((target >> 24) & 1));
  }

  uint32_t position_;
  uint32_t last_opcode_;
  uint32_t mask_ = 0;
};

}  // namespace

std::unique_ptr<XzFilter> MakeDeltaFilter(unsigned distance) {
  return std::make_unique<DeltaFilter>(distance);
}

std::unique_ptr<XzFilter> MakeX86Filter(uint32_t start_offset) {
  return std::make_unique<X86Filter>(start_offset);
}

}  // namespace unzip::codecs
