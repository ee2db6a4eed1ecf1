#include "codecs/deflate/huffman_table.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace unzip::codecs::inflate {
namespace {

using Counts = std::array<uint32_t, kMaxCodeBits + 1>;

constexpr std::array<uint8_t, 256> MakeByteReversal() {
  std::array<uint8_t, 256> out{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (int bit = 0; bit < 8; ++bit) out[byte] |= ((byte >> bit) & 1) << (7 - bit);
  }
  return out;
}
constexpr auto kByteReversal = MakeByteReversal();

// Huffman codes are sent most significant bit first.
uint32_t Reversed(uint32_t code, uint32_t bits) {
  uint32_t sixteen = uint32_t{kByteReversal[code & 0xff]} << 8 | kByteReversal[code >> 8];
  return sixteen >> (16 - bits);
}

// Unused slots (codes that are not complete) decode as invalid after one
// bit, so that a stream is only judged on bits it has.
void FillInvalid(std::span<TableEntry> slots) {
  std::fill(slots.begin(), slots.end(), MakeEntry(EntryKind::kInvalid, 0, 0, 1));
}

// Codes left unassigned after the lengths, in units of the longest code;
// negative when over-subscribed.
int64_t CodeSpaceLeft(const Counts& counts) {
  int64_t left = 1;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    left = left * 2 - counts[bits];
    if (left < 0) return -1;
  }
  return left;
}

// The index bits of the subtable opened by the first code of `bits` with a
// new root prefix: deep enough for every code that follows under it.
uint32_t SubtableBits(const Counts& remaining, uint32_t bits, int root_bits, int longest) {
  uint32_t sub_bits = bits - root_bits;
  int64_t left = int64_t{1} << sub_bits;
  while (static_cast<int>(sub_bits) + root_bits < longest) {
    left -= remaining[sub_bits + root_bits];
    if (left <= 0) break;
    ++sub_bits;
    left <<= 1;
  }
  return sub_bits;
}

// Alphabets leave long runs of symbols unused: eight lengths are read as
// one word and passed over when all are zero.
bool EightUnused(const uint8_t* lengths) {
  uint64_t word;
  std::memcpy(&word, lengths, 8);
  return word == 0;
}

// How many codes each length has; [0] counts the unused symbols. Two
// tallies, so that runs of one length do not wait on each other.
Counts CountLengths(std::span<const uint8_t> lengths) {
  Counts counts{};
  Counts odd_counts{};
  size_t symbol = 0;
  for (; symbol + 8 <= lengths.size(); symbol += 8) {
    if (EightUnused(&lengths[symbol])) continue;
    for (size_t k = 0; k < 8; k += 2) {
      ++counts[lengths[symbol + k]];
      ++odd_counts[lengths[symbol + k + 1]];
    }
  }
  for (; symbol < lengths.size(); ++symbol) ++counts[lengths[symbol]];
  size_t used = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    counts[bits] += odd_counts[bits];
    used += counts[bits];
  }
  counts[0] = static_cast<uint32_t>(lengths.size() - used);
  return counts;
}

// Symbols in canonical order: by length, then by value, from `unused` on.
// Unused symbols in a word with used ones go below `unused`, to be
// skipped, so that sorting takes no branch per symbol.
void SortByLength(std::span<const uint8_t> lengths, const Counts& counts, size_t unused,
                  std::span<uint16_t, kMaxSymbols> sorted) {
  Counts offsets{};
  offsets[1] = static_cast<uint32_t>(unused);
  for (int bits = 1; bits < kMaxCodeBits; ++bits) offsets[bits + 1] = offsets[bits] + counts[bits];
  auto place = [&](size_t symbol) {
    sorted[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
  };
  size_t symbol = 0;
  for (; symbol + 8 <= lengths.size(); symbol += 8) {
    if (EightUnused(&lengths[symbol])) continue;
    for (size_t k = 0; k < 8; ++k) place(symbol + k);
  }
  for (; symbol < lengths.size(); ++symbol) place(symbol);
}

// Doubles the table's first `size` entries, in 16-byte chunks once there
// are enough: a library call per length cost more than the copy under
// wine, and was no faster on Linux.
void CopyAfter(TableEntry* table, size_t size) {
  if (size < 4) {
    for (size_t i = 0; i < size; ++i) table[size + i] = table[i];
    return;
  }
  for (size_t i = 0; i < size; i += 4) std::memcpy(table + size + i, table + i, 16);
}

class TableFiller {
 public:
  TableFiller(std::span<TableEntry> table, int root_bits, int longest)
      : table_(table), root_bits_(root_bits), longest_(longest) {}

  // Codes must come in canonical order: by length, then symbol.
  void Add(uint32_t reversed_code, uint32_t bits, TableEntry base, const Counts& remaining) {
    if (static_cast<int>(bits) <= root_bits_) {
      Replicate(0, reversed_code, bits, root_bits_, base);
      return;
    }
    uint32_t prefix = reversed_code & ((1u << root_bits_) - 1);
    if (prefix != open_prefix_) OpenSubtable(prefix, bits, remaining);
    Replicate(subtable_, reversed_code >> root_bits_, bits - root_bits_, subtable_bits_, base);
  }

 private:
  void Replicate(size_t base, uint32_t index, uint32_t bits, uint32_t index_bits,
                 TableEntry symbol) {
    TableEntry entry = WithCodeBits(symbol, bits);
    for (uint32_t i = index; i < (1u << index_bits); i += 1u << bits) table_[base + i] = entry;
  }

  void OpenSubtable(uint32_t prefix, uint32_t bits, const Counts& remaining) {
    open_prefix_ = prefix;
    subtable_ = next_free_;
    subtable_bits_ = SubtableBits(remaining, bits, root_bits_, longest_);
    next_free_ += size_t{1} << subtable_bits_;
    table_[prefix] = MakeEntry(EntryKind::kSubtable, static_cast<uint32_t>(subtable_),
                               subtable_bits_, root_bits_);
  }

  std::span<TableEntry> table_;
  int root_bits_;
  int longest_;
  uint32_t open_prefix_ = ~0u;
  size_t subtable_ = 0;
  uint32_t subtable_bits_ = 0;
  size_t next_free_ = size_t{1} << root_bits_;
};

}  // namespace

bool BuildTable(std::span<const uint8_t> lengths, std::span<const TableEntry> bases, int root_bits,
                bool allow_incomplete, std::span<TableEntry> table) {
  Counts counts = CountLengths(lengths);
  const size_t unused = counts[0];
  counts[0] = 0;
  int longest = kMaxCodeBits;
  while (longest > 0 && counts[longest] == 0) --longest;
  int64_t left = CodeSpaceLeft(counts);
  if (left < 0) return false;
  if (left > 0) {
    bool single_short_code = longest == 1 && counts[1] == 1;
    if (!allow_incomplete || (longest != 0 && !single_short_code)) return false;
    FillInvalid(table.first(size_t{1} << root_bits));
  }
  std::array<uint16_t, kMaxSymbols> sorted;
  SortByLength(lengths, counts, unused, sorted);
  const size_t used = lengths.size();

  uint32_t code = 0;
  uint32_t bits = 1;
  size_t i = unused;
  if (left == 0) {
    // A complete code fills the root by doubling: each length's codes go
    // into a table of that many bits, which is then copied after itself
    // for the next length, so shorter codes repeat as they must.
    table[0] = MakeEntry(EntryKind::kInvalid, 0, 0, 1);
    for (size_t size = 1; bits <= static_cast<uint32_t>(root_bits); ++bits, size <<= 1) {
      CopyAfter(table.data(), size);
      for (uint32_t n = counts[bits]; n > 0; --n, ++i, ++code) {
        table[Reversed(code, bits)] = WithCodeBits(bases[sorted[i]], bits);
      }
      code <<= 1;
    }
    --bits;
    code >>= 1;
  }
  // Subtables are sized by the codes still to come.
  Counts remaining = counts;
  TableFiller filler(table, root_bits, longest);
  for (; i < used; ++i) {
    uint16_t symbol = sorted[i];
    code <<= lengths[symbol] - bits;
    bits = lengths[symbol];
    filler.Add(Reversed(code++, bits), bits, bases[symbol], remaining);
    --remaining[bits];
  }
  return true;
}

}  // namespace unzip::codecs::inflate
