/*
 * Turns the Deflate and Deflate64 alphabets into table entries at compile time. Base values and
 * extra-bit counts first become symbol meanings, adjusted for the variant, and then entries with a
 * code length of zero, to which a table builder adds the length each block gives. The accessors
 * return references to these constants, so they stay valid for the whole run and no call builds
 * anything.
 */
#include "codecs/deflate/deflate_alphabets.h"

namespace unzip::codecs::inflate {
namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                        17,   25,   33,   49,    65,    97,    129,   193,
                                        257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                        4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

constexpr SymbolMeaning kInvalidSymbol{EntryKind::kInvalid, 0, 0};

constexpr std::array<SymbolMeaning, kLitLenSymbols> LitLen(Variant variant) {
  std::array<SymbolMeaning, kLitLenSymbols> out{};
  for (uint16_t symbol = 0; symbol < 256; ++symbol) out[symbol] = {EntryKind::kLiteral, symbol, 0};
  out[256] = {EntryKind::kEndOfBlock, 0, 0};
  // Symbol 266 (i = 9) has base 13 and one extra bit, so it stands for lengths 13 and 14.
  for (size_t i = 0; i < 29; ++i)
    out[257 + i] = {EntryKind::kMatch, kLengthBase[i], kLengthExtra[i]};
  // Replaces the fixed length 258 set by the loop: 3 plus 16 extra bits gives lengths 3 to 65538.
  if (variant == Variant::kDeflate64) out[285] = {EntryKind::kMatch, 3, 16};
  // The fixed code assigns codes to these two, so they need entries, but ones that mark the stream
  // as damaged.
  out[286] = out[287] = kInvalidSymbol;
  return out;
}

constexpr std::array<SymbolMeaning, kDistanceSymbols> Distances(Variant variant) {
  std::array<SymbolMeaning, kDistanceSymbols> out{};
  for (size_t i = 0; i < kDistanceSymbols; ++i) {
    out[i] = {EntryKind::kMatch, kDistanceBase[i], kDistanceExtra[i]};
  }
  // Their bases, 32769 and 49153, lie beyond Deflate's 32 KiB window.
  if (variant == Variant::kDeflate) out[30] = out[31] = kInvalidSymbol;
  return out;
}

// Each value is the symbol itself, for 16 to 18 too, so whoever reads a repeat must add its
// smallest count (3, 3 or 11) to the extra bits.
constexpr std::array<SymbolMeaning, kPrecodeSymbols> Precode() {
  std::array<SymbolMeaning, kPrecodeSymbols> out{};
  for (uint16_t symbol = 0; symbol < kPrecodeSymbols; ++symbol) {
    out[symbol] = {EntryKind::kLiteral, symbol, 0};
  }
  // The repeats: the previous length 3-6 times, zeros 3-10 or 11-138 times.
  out[16].extra_bits = 2;
  out[17].extra_bits = 3;
  out[18].extra_bits = 7;
  return out;
}

template <size_t N>
constexpr std::array<TableEntry, N> Bases(const std::array<SymbolMeaning, N>& meanings) {
  std::array<TableEntry, N> out{};
  // Length symbol 266 becomes 0x000D0001: value 13, one bit in total, no code bits. A 7-bit code
  // later adds 0x707, giving 8 bits in total, 7 of them the code's.
  for (size_t i = 0; i < N; ++i) out[i] = BaseEntry(meanings[i]);
  return out;
}

constexpr auto kLitLen = Bases(LitLen(Variant::kDeflate));
constexpr auto kLitLen64 = Bases(LitLen(Variant::kDeflate64));
constexpr auto kDistances = Bases(Distances(Variant::kDeflate));
constexpr auto kDistances64 = Bases(Distances(Variant::kDeflate64));
constexpr auto kPrecode = Bases(Precode());

}  // namespace

const std::array<TableEntry, kLitLenSymbols>& LitLenEntries(Variant variant) {
  return variant == Variant::kDeflate64 ? kLitLen64 : kLitLen;
}
const std::array<TableEntry, kDistanceSymbols>& DistanceEntries(Variant variant) {
  return variant == Variant::kDeflate64 ? kDistances64 : kDistances;
}
const std::array<TableEntry, kPrecodeSymbols>& PrecodeEntries() { return kPrecode; }

}  // namespace unzip::codecs::inflate
