#pragma once
// The frame's output kept as a ring: the declared window behind the block
// being decoded, and room for that block. Positions count from the frame's
// start; the ring is allocated once and only grows when a later frame asks
// for more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "codecs/shared/match_copy.h"
#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs::zstd {

// Short copies go in chunks of this size and may write (and read) up to
// this far past their end: the ring and the literals keep that much room.
constexpr size_t kCopySlack = kMatchCopySlack;

// Copies in whole chunks, past `length` by up to kCopySlack bytes: the
// ring's bytes after a write are rewritten before anything reads them.
inline void CopyChunks(uint8_t* out, const uint8_t* in, size_t length) {
  // Most runs fit the first chunk, which is copied even when empty.
  std::memcpy(out, in, kCopySlack);
  for (size_t done = kCopySlack; done < length; done += kCopySlack) {
    std::memcpy(out + done, in + done, kCopySlack);
  }
}

class History {
 public:
  // Empties the ring for a frame whose matches reach back `window` bytes
  // and whose blocks hold up to `block` bytes.
  void StartFrame(size_t window, size_t block);

  uint64_t written() const { return written_; }

  void Append(std::span<const uint8_t> bytes);
  // The same, for bytes followed by kCopySlack readable ones.
  void AppendPadded(std::span<const uint8_t> bytes);
  void AppendRepeated(uint8_t byte, size_t count);
  // The caller checked 0 < distance <= min(window, written()).
  void CopyMatch(size_t distance, size_t length);

  // Where the next `room` bytes go when they cannot reach the ring's end,
  // so that a block can be written through a pointer; null otherwise.
  // Matches may reach back to ring_start() that way. Advance() then
  // counts what was written.
  uint8_t* LinearHead(size_t room) {
    return head_ + room <= capacity_ ? ring_.data() + head_ : nullptr;
  }
  const uint8_t* ring_start() const { return ring_.data(); }
  void Advance(size_t count) {
    head_ = Wrap(head_ + count);
    written_ += count;
  }

  // The bytes from position `from` (not yet overwritten) to the end, in
  // one or two pieces.
  std::array<std::span<const uint8_t>, 2> Since(uint64_t from) const;
  // Copies what Since(from) holds into `out`, as much as fits.
  size_t CopyOut(uint64_t from, std::span<uint8_t> out) const;

 private:
  size_t Wrap(size_t index) const { return index >= capacity_ ? index - capacity_ : index; }
  void CopyMatchAcrossEnd(size_t from, size_t length);

  // Left uninitialized: only bytes already written are ever read.
  RawBuffer<uint8_t> ring_;
  size_t capacity_ = 0;
  size_t head_ = 0;  // where the next byte goes
  uint64_t written_ = 0;
};

}  // namespace unzip::codecs::zstd
