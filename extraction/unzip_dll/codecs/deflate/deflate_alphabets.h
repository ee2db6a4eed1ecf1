#pragma once
// The meanings of Deflate's symbols, and the two places Deflate64 departs
// from them: length symbol 285 carries 16 extra bits from base 3, and
// distance symbols 30 and 31 reach 64 KiB back.
#include <array>
#include <cstddef>

#include "codecs/deflate/huffman_table.h"

namespace unzip::codecs::inflate {

enum class Variant { kDeflate, kDeflate64 };

constexpr size_t kLitLenSymbols = 288;   // 286 and 287 exist only in fixed codes
constexpr size_t kDistanceSymbols = 32;  // 30 and 31 exist only in Deflate64
constexpr size_t kPrecodeSymbols = 19;
constexpr size_t kMaxLitLenCodes = 286;

constexpr size_t WindowSize(Variant variant) {
  return variant == Variant::kDeflate64 ? size_t{1} << 16 : size_t{1} << 15;
}
constexpr size_t MaxDistanceCodes(Variant variant) {
  return variant == Variant::kDeflate64 ? 32 : 30;
}

// Each symbol's table entry for a code of no bits (see BaseEntry).
const std::array<TableEntry, kLitLenSymbols>& LitLenEntries(Variant variant);
const std::array<TableEntry, kDistanceSymbols>& DistanceEntries(Variant variant);
const std::array<TableEntry, kPrecodeSymbols>& PrecodeEntries();

}  // namespace unzip::codecs::inflate
