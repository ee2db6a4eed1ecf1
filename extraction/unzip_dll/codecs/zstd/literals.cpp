/*
 * Decodes the literals section at the front of a compressed block. The header gives the type and
 * the sizes; raw and repeated literals are then written straight into the buffer, while Huffman
 * literals go through a table that stays in the decoder, so that a later treeless section can use
 * it again. Each kind gets its room from Reserve, which also points literals() at the buffer, so
 * the next Decode overwrites what the last one gave.
 */
#include "codecs/zstd/literals.h"

#include <algorithm>
#include <array>

#include "support/little_endian.h"

namespace unzip::codecs::zstd {
namespace {

enum LiteralsType : uint8_t { kRaw = 0, kRle = 1, kCompressed = 2, kTreeless = 3 };

struct SectionHeader {
  uint8_t type = kRaw;
  size_t header_size = 0;
  size_t regenerated = 0;
  size_t compressed = 0;  // Huffman types only
  bool four_streams = false;
};

// The first `count` bytes of `bytes`, at most four, as one number.
uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t count) {
  return static_cast<uint32_t>(LoadLittle(bytes.first(count)));
}

std::optional<SectionHeader> ReadHeader(std::span<const uint8_t> block) {
  if (block.empty()) return std::nullopt;
  SectionHeader header;
  header.type = block[0] & 3;
  const unsigned format = block[0] >> 2 & 3;
  if (header.type == kRaw || header.type == kRle) {
    // The low format bit alone tells a one-byte header; the other bit then belongs to the size. So
    // 0x28 has format 2, takes one byte and gives 0x28 >> 3 = 5 literals.
    header.header_size = format == 1 ? 2 : format == 3 ? 3 : 1;
    if (block.size() < header.header_size) return std::nullopt;
    const unsigned shift = header.header_size == 1 ? 3 : 4;
    header.regenerated = LittleEndian(block, header.header_size) >> shift;
    return header;
  }
  header.four_streams = format != 0;
  // Both sizes have the same width and follow four bits of type and format: 4 + 2 * 10 = 24, 4 + 2
  // * 14 = 32 and 4 + 2 * 18 = 40 bits fill the 3, 4 or 5 bytes exactly.
  header.header_size = format < 2 ? 3 : format == 2 ? 4 : 5;
  const unsigned width = format < 2 ? 10 : format == 2 ? 14 : 18;
  if (block.size() < header.header_size) return std::nullopt;
  uint64_t fields = LittleEndian(block, std::min<size_t>(header.header_size, 4));
  // LittleEndian stops at 32 bits, so the fifth byte, the top of the compressed size, is added
  // here.
  if (header.header_size == 5) fields |= uint64_t{block[4]} << 32;
  header.regenerated = (fields >> 4) & ((1u << width) - 1);
  header.compressed = (fields >> (4 + width)) & ((1u << width) - 1);
  return header;
}

}  // namespace

std::optional<size_t> LiteralsDecoder::Decode(std::span<const uint8_t> block, size_t max_size) {
  auto header = ReadHeader(block);
  if (!header || header->regenerated > max_size) return std::nullopt;
  auto rest = block.subspan(header->header_size);
  if (header->type == kRaw) {
    if (rest.size() < header->regenerated) return std::nullopt;
    // Copied, so that the literals are followed by room for chunk copies.
    std::copy_n(rest.begin(), header->regenerated, Reserve(header->regenerated).begin());
    return header->header_size + header->regenerated;
  }
  if (header->type == kRle) {
    if (rest.empty()) return std::nullopt;
    std::ranges::fill(Reserve(header->regenerated), rest[0]);
    return header->header_size + 1;
  }
  if (rest.size() < header->compressed) return std::nullopt;
  auto used = DecodeHuffman(rest.first(header->compressed), header->regenerated,
                            header->four_streams, header->type == kCompressed);
  if (!used) return std::nullopt;
  return header->header_size + header->compressed;
}

std::span<uint8_t> LiteralsDecoder::Reserve(size_t size) {
  // The slack is there even when no literals are.
  if (buffer_.size() < size + kCopySlack) buffer_.Resize(size + kCopySlack);
  literals_ = std::span<const uint8_t>(buffer_.data(), size);
  return {buffer_.data(), size};
}

bool LiteralsDecoder::DecodeStreams(std::span<const std::span<const uint8_t>> streams,
                                    std::span<const std::span<uint8_t>> outs) {
  const StreamEnd end = DecodeHuffmanStreams(table_, streams, outs);
  // A lane whose last byte has no end mark is damage as well; libzstd's
  // fast path, which only counts symbols, may let it through.
  inexact_end_ = end != StreamEnd::kExact;
  return end == StreamEnd::kExact;
}

std::optional<size_t> LiteralsDecoder::DecodeHuffman(std::span<const uint8_t> section, size_t size,
                                                     bool four, bool new_table) {
  if (new_table) {
    auto used = ReadHuffmanTable(section, table_);
    if (!used) return std::nullopt;
    section = section.subspan(*used);
  } else if (table_.max_bits == 0) {
    return std::nullopt;
  }
  std::span<uint8_t> out = Reserve(size);
  if (!four) {
    const std::span<const uint8_t> stream[] = {section};
    const std::span<uint8_t> target[] = {out};
    if (!DecodeStreams(stream, target)) return std::nullopt;
    return section.size();
  }
  constexpr size_t kJumpTable = 6;
  // The first three streams give a quarter each, rounded up, and the last one the rest: 10
  // literals split into 3, 3, 3 and 1. For 5 the quarter is 2, and 3 * 2 is already too many, so
  // the section is refused before the last size could wrap.
  const size_t quarter = (size + 3) / 4;
  if (section.size() < kJumpTable || size < 3 * quarter) return std::nullopt;
  std::array<std::span<const uint8_t>, 4> streams;
  std::array<std::span<uint8_t>, 4> targets;
  size_t offset = kJumpTable;
  for (size_t stream = 0; stream < 4; ++stream) {
    // The jump table holds three 16-bit lengths; the last stream has what is left. The check below
    // keeps offset within the section for the next turn.
    const size_t length = stream < 3 ? LittleEndian(section.subspan(2 * stream), 2)
                                     : section.size() - std::min(offset, section.size());
    if (offset + length > section.size()) return std::nullopt;
    streams[stream] = section.subspan(offset, length);
    targets[stream] = out.subspan(stream * quarter, stream < 3 ? quarter : size - 3 * quarter);
    offset += length;
  }
  if (!DecodeStreams(streams, targets)) return std::nullopt;
  return section.size();
}

}  // namespace unzip::codecs::zstd
