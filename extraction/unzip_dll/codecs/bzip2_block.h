#pragma once
// The body of one bzip2 block, from its randomised bit to its end-of-block
// symbol: symbol map, code tables, selectors, then the move-to-front and
// run-length coded symbols, left in `tt` ready for the inverse
// Burrows-Wheeler transform.
#include <cstdint>
#include <span>

#include "error.h"
#include "msb_bit_reader.h"

namespace unzip::codecs {

struct Bzip2Block {
  uint32_t origin = 0;  // row of the original text in the sorted rotations
  uint32_t size = 0;    // bytes in `tt`
};

// Fills the low byte of `tt[0..size)` with the block's last column and its
// high 24 bits with the transform's links. Bits past the reader's end read
// as zeros: check overran() before trusting a result or an error.
Result<Bzip2Block> ReadBzip2Block(MsbBitReader& bits, std::span<uint32_t> tt);

}  // namespace unzip::codecs
