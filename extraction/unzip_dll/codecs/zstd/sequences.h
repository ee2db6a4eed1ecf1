#pragma once
// A compressed block's sequences section: its header, the three FSE tables
// (predefined, one symbol, described, or kept from the previous block) and
// the interleaved backward stream of literal lengths, offsets and match
// lengths.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/shared/raw_buffer.h"
#include "codecs/zstd/fse_table.h"

namespace unzip::codecs::zstd {

struct Sequence {
  uint32_t literals;
  uint32_t match;
  uint32_t offset_value;  // 1 to 3 name a repeated offset; above, offset + 3
};

// One state of a sequence table with all that it gives at once: the
// value's base and extra bits for its symbol, and how to find the next
// state.
struct SequenceEntry {
  uint32_t value_base = 0;
  uint8_t value_bits = 0;
  uint8_t state_bits = 0;
  uint16_t next_base = 0;
};

struct SequenceTable {
  unsigned log = 0;
  std::array<SequenceEntry, size_t{1} << kMaxFseLog> entries{};
};

class SequencesDecoder {
 public:
  // Called at each frame's start: no table is kept from an earlier frame.
  void ResetFrame();

  // Decodes the whole section; false when damaged. sequences() then holds
  // them in order.
  bool Decode(std::span<const uint8_t> section);

  std::span<const Sequence> sequences() const { return {sequences_.data(), count_}; }
  // After a failure: every sequence decoded, but the stream had bits left
  // or was read past its start.
  bool inexact_end() const { return inexact_end_; }

 private:
  enum class Kind { kLiterals, kOffsets, kMatches };

  struct TableSlot {
    SequenceTable own;
    const SequenceTable* current = nullptr;
  };

  std::optional<size_t> ReadTable(Kind kind, unsigned mode, std::span<const uint8_t> in);
  bool DecodeStream(std::span<const uint8_t> stream, size_t count);

  FseTable described_;  // a table as read, before its symbols are expanded
  TableSlot literals_;
  TableSlot offsets_;
  TableSlot matches_;
  // From the thread's block cache: a heap buffer of this size, taken and
  // freed with every entry, had its pages given back and faulted in anew.
  RawBuffer<Sequence> sequences_;
  size_t count_ = 0;
  bool inexact_end_ = false;
};

}  // namespace unzip::codecs::zstd
