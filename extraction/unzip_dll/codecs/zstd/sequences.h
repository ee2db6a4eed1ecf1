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
#include <vector>

#include "codecs/zstd/fse_table.h"

namespace unzip::codecs::zstd {

struct Sequence {
  uint32_t literals = 0;
  uint32_t match = 0;
  uint32_t offset_value = 0;  // 1 to 3 name a repeated offset; above, offset + 3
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

  std::span<const Sequence> sequences() const { return sequences_; }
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
  std::vector<Sequence> sequences_;
  bool inexact_end_ = false;
};

}  // namespace unzip::codecs::zstd
