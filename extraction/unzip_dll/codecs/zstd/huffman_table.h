#pragma once
// Huffman decoding of literals: the tree description (weights, direct or
// FSE-compressed) and the backward streams it decodes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/zstd/bit_readers.h"

namespace unzip::codecs::zstd {

// Zstandard's encoder stops at 11 bits; the reference decoder reads 12.
constexpr unsigned kMaxHuffmanBits = 12;

struct HuffmanEntry {
  uint8_t symbol = 0;
  uint8_t bits = 0;
};

struct HuffmanTable {
  unsigned max_bits = 0;  // zero: no table yet
  std::array<HuffmanEntry, size_t{1} << kMaxHuffmanBits> entries{};
};

// Reads a tree description from the front of `in`: the bytes it used, or
// nothing when it is damaged.
std::optional<size_t> ReadHuffmanTable(std::span<const uint8_t> in, HuffmanTable& table);

// Decodes one or four streams, each into exactly its output's size; the
// end of the first stream that did not end exactly, if any.
StreamEnd DecodeHuffmanStreams(const HuffmanTable& table,
                               std::span<const std::span<const uint8_t>> streams,
                               std::span<const std::span<uint8_t>> outs);

}  // namespace unzip::codecs::zstd
