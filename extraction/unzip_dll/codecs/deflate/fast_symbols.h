#pragma once
// The inflater's inner loop, for the stretches where input and output are
// both plentiful. Kept apart so that it can be built twice: once for any
// x86-64, once for processors with BMI2, whose shifts by a register are
// single instructions, chosen at run time.
#include <cstddef>
#include <cstdint>

#include "codecs/deflate/huffman_table.h"
#include "codecs/shared/match_copy.h"

namespace unzip::codecs::inflate {

constexpr int kLitLenRootBits = 10;
constexpr int kDistanceRootBits = 8;

struct FastState {
  const uint8_t* in;
  const uint8_t* in_end;
  uint8_t* next;
  uint8_t* out_begin;  // the oldest byte a match may reach
  uint8_t* out_end;
  uint64_t buffer;
  uint32_t count;
};

enum class FastStop {
  kRoom,         // input or output ran short: the careful path goes on
  kEndOfBlock,   // the block's end symbol was taken
  kPendingCopy,  // a match was decoded but its copy does not fit
  kDamaged,
};

struct FastResult {
  FastStop stop;
  uint32_t match_length;
  uint32_t match_distance;
};

// The fast loop runs while this much input and output remain: a turn reads
// less than 32 bytes ahead and writes at most three literals; a match
// that does not fit with its slack is handed back instead.
constexpr size_t kFastInputMargin = 32;
constexpr size_t kFastOutputMargin = 3;

// Decodes until less input or output than the margins remain. Bits above
// `count` in the returned buffer may be set.
FastResult DecodeFast(FastState& state, const TableEntry* litlen, const TableEntry* distances);

// Room past a match the copy may overwrite.
constexpr size_t kCopySlack = kMatchCopySlack;

}  // namespace unzip::codecs::inflate
