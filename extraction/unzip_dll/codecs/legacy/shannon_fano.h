#pragma once
// Implode's Shannon-Fano codes, from bit lengths of 1 to 16. Sorted by
// length, the longest (and among equal lengths the highest symbol) counts
// up from zero: every bit is the inverse of the canonical Huffman code of
// the same lengths, so a complete code is decoded as one, bits inverted.
// Each code arrives most significant bit first.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/shared/lsb_bit_reader.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

class ShannonFanoCode {
 public:
  static constexpr int kMaxLength = 16;
  static constexpr size_t kMaxSymbols = 256;

  // Over- and under-subscribed lengths are damage.
  Status Build(std::span<const uint8_t> lengths);

  uint32_t Decode(LsbBitReader& bits) const;

 private:
  // Codes up to kTableBits long are found by one look-up of the next bits.
  static constexpr int kTableBits = 9;

  void FillTable();
  uint32_t DecodeLong(LsbBitReader& bits) const;

  std::array<uint16_t, kMaxLength + 1> counts_{};
  std::array<uint8_t, kMaxSymbols> symbols_{};  // by length, then value
  // Symbol in the low byte, code length above; 0: a longer code.
  std::array<uint16_t, 1 << kTableBits> table_{};
};

}  // namespace unzip::codecs
