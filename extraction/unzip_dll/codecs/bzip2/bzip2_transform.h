#pragma once
// The inverse Burrows-Wheeler transform of one bzip2 block. Following the
// links is a chain of dependent reads at random places in a table larger
// than the caches, so one walk waits on memory at every byte. Rows spread
// over the table are marked as starts instead, and several walks run side
// by side, each from a start to the next one it meets; the pieces they
// write are then joined in the text's order. A text whose rows form more
// than one cycle (a periodic text) comes out right too: its cycle from the
// origin is joined as often as the block's length takes.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs {

class Bzip2Transform {
 public:
  // Sizes every buffer once, for blocks of up to `max_size` bytes
  // (at most 900,000): about 5 bytes a row.
  void Reserve(uint32_t max_size);

  // On entry `text` (at most the reserved size) holds the block's last
  // column, `counts` how many times each byte occurs in it and `origin`
  // (below text.size()) the row of the original text; on return `text`
  // holds the text, before its run-length stage is undone.
  void Undo(std::span<uint8_t> text, const std::array<uint32_t, 256>& counts, uint32_t origin);

  // A piece of the text, walked from one start up to the next one.
  struct Piece {
    uint32_t begin;   // in pieces_, across chunks
    uint32_t length;  // bytes
    uint32_t next;    // the start it ran into
  };

 private:
  struct Starts;
  class Walks;

  void Link(std::span<const uint8_t> last, const std::array<uint32_t, 256>& counts,
            const Starts& starts);
  void Join(std::span<uint8_t> text, uint32_t first) const;

  // Blocks have at most 900,000 rows; walks write chunks of 4 kB and hold
  // at most one that is not full each; there are at most 1,026 starts.
  static constexpr uint32_t kMaxChunks = 900'000 / 4096 + 8 + 1;
  static constexpr uint32_t kMaxStarts = 1026;

  RawBuffer<uint32_t> links_;  // each row's next row above its byte, start rows marked
  RawBuffer<uint8_t> pieces_;  // the walks' bytes, in chunks
  std::array<uint32_t, kMaxChunks> next_chunk_;  // of each chunk, in its walk's order
  std::array<Piece, kMaxStarts> pieces_by_start_;
};

}  // namespace unzip::codecs
