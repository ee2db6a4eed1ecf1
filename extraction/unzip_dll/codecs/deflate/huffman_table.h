#pragma once
// Canonical Huffman codes of Deflate as lookup tables: one probe of the
// next `root_bits` input bits finds the symbol, or a subtable for the
// longer codes. Bits are taken least significant first, as Deflate sends.
#include <cstdint>
#include <span>

namespace unzip::codecs::inflate {

enum class EntryKind : uint8_t { kLiteral, kMatch, kEndOfBlock, kSubtable, kInvalid };

// One table slot, packed so that the fast loop tests one bit for its kind
// and drops a symbol with its extra bits in one shift:
//   bits 0-5   the bits a symbol takes with its extra bits (a subtable
//              entry: the root bits)
//   bits 8-11  the code's own bits (a subtable entry: its index bits)
//   bits 12-15 flags: invalid, end of block, subtable, literal; none for
//              a match
//   bits 16-31 the value: literal, base length or distance, subtable offset
using TableEntry = uint32_t;

constexpr TableEntry kInvalidFlag = 1u << 12;
constexpr TableEntry kEndOfBlockFlag = 1u << 13;
constexpr TableEntry kSubtableFlag = 1u << 14;
constexpr TableEntry kLiteralFlag = 1u << 15;

constexpr TableEntry FlagOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::kLiteral:
      return kLiteralFlag;
    case EntryKind::kMatch:
      return 0;
    case EntryKind::kEndOfBlock:
      return kEndOfBlockFlag;
    case EntryKind::kSubtable:
      return kSubtableFlag;
    case EntryKind::kInvalid:
      break;
  }
  return kInvalidFlag;
}

constexpr TableEntry MakeEntry(EntryKind kind, uint32_t value, uint32_t extra_bits,
                               uint32_t code_bits) {
  if (kind == EntryKind::kSubtable) {
    // `code_bits` is the root the subtable hangs from, `extra_bits` its index.
    return code_bits | extra_bits << 8 | kSubtableFlag | value << 16;
  }
  return (code_bits + extra_bits) | code_bits << 8 | FlagOf(kind) | value << 16;
}
// A symbol's entry for a code of `bits` bits, from its entry for none: the
// two bit counts never carry into each other.
constexpr TableEntry WithCodeBits(TableEntry base, uint32_t bits) { return base + bits * 0x101; }
// Bits taken by the symbol and its extra bits together.
constexpr uint32_t TotalBits(TableEntry e) { return e & 0x3f; }
constexpr uint32_t CodeBits(TableEntry e) {
  return (e & kSubtableFlag) ? TotalBits(e) : (e >> 8) & 0xf;
}
// A subtable entry: the subtable's index bits.
constexpr uint32_t ExtraBits(TableEntry e) {
  return (e & kSubtableFlag) ? (e >> 8) & 0xf : TotalBits(e) - CodeBits(e);
}
constexpr EntryKind Kind(TableEntry e) {
  if (e & kLiteralFlag) return EntryKind::kLiteral;
  if (e & kSubtableFlag) return EntryKind::kSubtable;
  if (e & kEndOfBlockFlag) return EntryKind::kEndOfBlock;
  if (e & kInvalidFlag) return EntryKind::kInvalid;
  return EntryKind::kMatch;
}
constexpr uint32_t Value(TableEntry e) { return e >> 16; }

// The low `bits` bits of a bit buffer.
constexpr uint64_t Mask(uint32_t bits) { return (uint64_t{1} << bits) - 1; }

// What a symbol decodes to, without its code length.
struct SymbolMeaning {
  EntryKind kind;
  uint16_t value;
  uint8_t extra_bits;
};
constexpr TableEntry BaseEntry(const SymbolMeaning& meaning) {
  return MakeEntry(meaning.kind, meaning.value, meaning.extra_bits, 0);
}

constexpr int kMaxCodeBits = 15;
constexpr size_t kMaxSymbols = 288;  // the most lengths BuildTable takes

// Room a table needs in the worst case: every symbol longer than the root
// opening a subtable of the largest size.
constexpr size_t TableCapacity(int root_bits, size_t symbols) {
  return (size_t{1} << root_bits) + symbols * (size_t{1} << (kMaxCodeBits - root_bits));
}

// Fills `table` for the code given by `lengths` (0: symbol unused), each
// symbol's entry made from `bases` (see BaseEntry), or returns false when
// the lengths over-subscribe the code space or leave it incomplete in a way
// `allow_incomplete` does not accept: Deflate tolerates only an empty code
// or a single code of one bit, where the unused bit patterns decode as
// kInvalid.
bool BuildTable(std::span<const uint8_t> lengths, std::span<const TableEntry> bases, int root_bits,
                bool allow_incomplete, std::span<TableEntry> table);

}  // namespace unzip::codecs::inflate
