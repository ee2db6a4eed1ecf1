#pragma once
// One of a bzip2 block's prefix code tables: canonical codes from their
// lengths (1..20 bits), decoded through a lookup of the first bits and a
// walk over the longer lengths.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/shared/msb_bit_reader.h"

namespace unzip::codecs {

class Bzip2Huffman {
 public:
  static constexpr int kMaxLength = 20;
  static constexpr int kMaxSymbols = 258;

  // False when the lengths claim more codes than the bits can hold.
  bool Build(std::span<const uint8_t> lengths);

  // Above every symbol: bits that match no code.
  static constexpr uint32_t kNoCode = 0x7ff;

  // The next symbol, or kNoCode with no bit taken.
  uint32_t Decode(MsbBitReader& bits) const {
    uint32_t peek = bits.Peek(kMaxLength);
    uint32_t entry = fast_[peek >> (kMaxLength - kFastBits)];
    if (entry == 0) entry = DecodeLong(peek);
    bits.Skip(static_cast<int>(entry & 31));
    return entry >> 5;
  }

 private:
  static constexpr int kFastBits = 10;

  // Takes the peeked bits only, so that the reader need not leave the
  // caller's registers.
  uint32_t DecodeLong(uint32_t peek) const;

  std::array<uint16_t, 1 << kFastBits> fast_{};  // symbol << 5 | length; 0: longer
  std::array<uint32_t, kMaxLength + 2> first_code_{};
  std::array<uint32_t, kMaxLength + 2> end_code_{};
  std::array<uint16_t, kMaxLength + 2> first_index_{};
  std::array<uint16_t, kMaxSymbols> sorted_{};
};

}  // namespace unzip::codecs
