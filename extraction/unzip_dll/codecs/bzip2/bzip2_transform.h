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

 private:
  // A piece of the text, walked from one start up to the next one.
  struct Piece {
    uint32_t begin;   // in the chunks, across them
    uint32_t length;  // bytes
    uint32_t next;    // the start it ran into
  };

  struct Starts;
  class Walks;

  void Link(std::span<const uint8_t> last, const std::array<uint32_t, 256>& counts,
            const Starts& starts);
  void Join(std::span<uint8_t> text, uint32_t first) const;

  // Walks side by side: enough to keep the memory busy, few enough that
  // their rows and output pointers stay in registers.
  static constexpr int kLanes = 8;
  // Each walk writes its bytes into chunks of its own, taken as it goes,
  // and holds at most one that is not full.
  static constexpr uint32_t kChunk = 4096;
  static constexpr uint32_t kMaxChunks = 900'000 / kChunk + kLanes + 1;
  static constexpr uint32_t kMaxStarts = 1026;

  uint32_t* links() { return tables_.data(); }
  uint8_t* pieces() { return reinterpret_cast<uint8_t*>(tables_.data() + max_size_); }
  const uint8_t* pieces() const {
    return reinterpret_cast<const uint8_t*>(tables_.data() + max_size_);
  }

  // Each row's next row above its byte, start rows marked, then the
  // walks' bytes in chunks. One buffer: the C library gives back the top
  // of its heap when more is free there than twice its largest block, and
  // took it again at every entry when these were two.
  RawBuffer<uint32_t> tables_;
  uint32_t max_size_ = 0;
  std::array<uint32_t, kMaxChunks> next_chunk_;  // of each chunk, in its walk's order
  std::array<Piece, kMaxStarts> pieces_by_start_;
};

}  // namespace unzip::codecs
