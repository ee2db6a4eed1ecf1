/*
 * Keeps a frame's output in a ring, where literals, runs and matches are written at head_ and wrap
 * at capacity_. StartFrame must come first, as it sets the capacity the other methods wrap by.
 * Each write moves head_ and written_ together, which lets Since turn a frame position into ring
 * pieces. The slack behind capacity_ takes the spill of chunked copies and is not part of the
 * ring's contents.
 */
#include "codecs/zstd/history.h"

#include <algorithm>
#include <cstring>

namespace unzip::codecs::zstd {

void History::StartFrame(size_t window, size_t block) {
  capacity_ = window + block;
  // A larger ring is kept, but wrapping still follows this frame's capacity_.
  if (ring_.size() < capacity_ + kCopySlack) {
    ring_ = {};  // the old ring goes before the new one comes
    ring_.Resize(capacity_ + kCopySlack);
  }
  head_ = 0;
  written_ = 0;
}

void History::Append(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // A call may bring at most capacity_ bytes: Wrap subtracts only once, and the second copy must
  // not run into the first.
  const size_t first = std::min(bytes.size(), capacity_ - head_);
  std::memcpy(ring_.data() + head_, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, bytes.size() - first);
  head_ = Wrap(head_ + bytes.size());
  written_ += bytes.size();
}

void History::AppendPadded(std::span<const uint8_t> bytes) {
  if (head_ + bytes.size() > capacity_) {
    Append(bytes);
    return;
  }
  CopyChunks(ring_.data() + head_, bytes.data(), bytes.size());
  head_ = Wrap(head_ + bytes.size());
  written_ += bytes.size();
}

void History::AppendRepeated(uint8_t byte, size_t count) {
  const size_t first = std::min(count, capacity_ - head_);
  std::memset(ring_.data() + head_, byte, first);
  std::memset(ring_.data(), byte, count - first);
  head_ = Wrap(head_ + count);
  written_ += count;
}

void History::CopyMatch(size_t distance, size_t length) {
  // With capacity 100, head 10 and distance 30, the source starts at 80.
  const size_t from = head_ >= distance ? head_ - distance : head_ + capacity_ - distance;
  if (from + length > capacity_ || head_ + length > capacity_) {
    CopyMatchAcrossEnd(from, length);
    return;
  }
  uint8_t* out = ring_.data() + head_;
  const uint8_t* in = ring_.data() + from;
  head_ = Wrap(head_ + length);
  written_ += length;
  // At this distance a chunk's source ends before its target begins, so no single memcpy overlaps.
  if (distance >= kCopySlack) {
    CopyChunks(out, in, length);
    return;
  }
  if (distance >= length) {
    std::memcpy(out, in, length);
    return;
  }
  if (distance == 1) {
    std::memset(out, *in, length);
    return;
  }
  // Overlapping: the pattern already written doubles with each copy.
  while (length > 0) {
    // Distance 3 and length 10 copy 3, 6, then 1 bytes, as `in` stays put while `out` moves on.
    const size_t step = std::min(static_cast<size_t>(out - in), length);
    std::memcpy(out, in, step);
    out += step;
    length -= step;
  }
}

void History::CopyMatchAcrossEnd(size_t from, size_t length) {
  // Going byte by byte lets either index wrap midway and lets an overlapping match read bytes it
  // has just written.
  for (size_t i = 0; i < length; ++i) {
    ring_[head_] = ring_[from];
    head_ = Wrap(head_ + 1);
    from = Wrap(from + 1);
  }
  written_ += length;
}

std::array<std::span<const uint8_t>, 2> History::Since(uint64_t from) const {
  const auto behind = static_cast<size_t>(written_ - from);
  if (behind <= head_) return {std::span<const uint8_t>(ring_.data() + head_ - behind, behind), {}};
  // With capacity 100, head 10 and 30 bytes wanted, the pieces are 80 to 99, then 0 to 9.
  const size_t wrapped = behind - head_;
  return {std::span<const uint8_t>(ring_.data() + capacity_ - wrapped, wrapped),
          std::span<const uint8_t>(ring_.data(), head_)};
}

size_t History::CopyOut(uint64_t from, std::span<uint8_t> out) const {
  size_t copied = 0;
  for (std::span<const uint8_t> piece : Since(from)) {
    const size_t count = std::min(piece.size(), out.size() - copied);
    if (count == 0) break;
    std::memcpy(out.data() + copied, piece.data(), count);
    copied += count;
  }
  return copied;
}

}  // namespace unzip::codecs::zstd
