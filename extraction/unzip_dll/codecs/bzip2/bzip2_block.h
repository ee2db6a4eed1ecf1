#pragma once
// The body of one bzip2 block, from its randomised bit to its end-of-block
// symbol: symbol map, code tables, selectors, then the move-to-front and
// run-length coded symbols, left as the block's last column ready for the
// inverse Burrows-Wheeler transform.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/shared/msb_bit_reader.h"
#include "support/error.h"

namespace unzip::codecs {

struct Bzip2Block {
  uint32_t origin = 0;                 // row of the original text in the sorted rotations
  uint32_t size = 0;                   // bytes of the last column
  std::array<uint32_t, 256> counts{};  // of each byte in the last column
};

// Fills `last[0..size)` with the block's last column. Bits past the
// reader's end read as zeros: check overran() before trusting a result or
// an error.
Result<Bzip2Block> ReadBzip2Block(MsbBitReader& bits, std::span<uint8_t> last);

}  // namespace unzip::codecs
