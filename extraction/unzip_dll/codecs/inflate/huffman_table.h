#pragma once
// Canonical Huffman codes of Deflate as lookup tables: one probe of the
// next `root_bits` input bits finds the symbol, or a subtable for the
// longer codes. Bits are taken least significant first, as Deflate sends.
#include <cstdint>
#include <span>

namespace unzip::codecs::inflate {

enum class EntryKind : uint8_t { kLiteral, kMatch, kEndOfBlock, kSubtable, kInvalid };

// One table slot, packed: code length in bits 0-7, extra bits (or the
// subtable's index bits) in 8-12, the kind in 13-15, the value (literal,
// base length or distance, subtable offset) in 16-31.
using TableEntry = uint32_t;

constexpr TableEntry MakeEntry(EntryKind kind, uint32_t value, uint32_t extra_bits,
                               uint32_t code_bits) {
  return code_bits | extra_bits << 8 | static_cast<uint32_t>(kind) << 13 | value << 16;
}
constexpr uint32_t CodeBits(TableEntry e) { return e & 0xff; }
constexpr uint32_t ExtraBits(TableEntry e) { return (e >> 8) & 0x1f; }
constexpr EntryKind Kind(TableEntry e) { return static_cast<EntryKind>((e >> 13) & 7); }
constexpr uint32_t Value(TableEntry e) { return e >> 16; }

// What a symbol decodes to, without its code length.
struct SymbolMeaning {
  EntryKind kind;
  uint16_t value;
  uint8_t extra_bits;
};

constexpr int kMaxCodeBits = 15;
constexpr size_t kMaxSymbols = 288;  // the most lengths BuildTable takes

// Room a table needs in the worst case: every symbol longer than the root
// opening a subtable of the largest size.
constexpr size_t TableCapacity(int root_bits, size_t symbols) {
  return (size_t{1} << root_bits) + symbols * (size_t{1} << (kMaxCodeBits - root_bits));
}

// Fills `table` for the code given by `lengths` (0: symbol unused), or
// returns false when the lengths over-subscribe the code space or leave it
// incomplete in a way `allow_incomplete` does not accept: Deflate tolerates
// only an empty code or a single code of one bit, where the unused bit
// patterns decode as kInvalid.
bool BuildTable(std::span<const uint8_t> lengths, std::span<const SymbolMeaning> meanings,
                int root_bits, bool allow_incomplete, std::span<TableEntry> table);

}  // namespace unzip::codecs::inflate
