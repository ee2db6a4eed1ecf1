#pragma once
// The LZ77 match copy the decoders' fast paths share: whole chunks, or
// whole words of a repeated pattern, written past the match's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace unzip::codecs {

// Room a match copy may overwrite past the match's end.
constexpr size_t kMatchCopySlack = 16;

// Copies `length` bytes from `distance` back, where the source may overlap
// the destination; `out` has room for the length plus kMatchCopySlack.
inline void CopyMatchWithSlack(uint8_t* out, size_t distance, size_t length) {
  uint8_t* const end = out + length;
  if (distance >= kMatchCopySlack) {
    // Most matches are short: one chunk, whatever the length.
    const uint8_t* from = out - distance;
    std::memcpy(out, from, 16);
    if (length <= 16) return;
    if (distance >= length && length >= 64) {
      std::memcpy(out + 16, from + 16, length - 16);  // apart: the library's widest copy
      return;
    }
    for (out += 16, from += 16; out < end; out += 16, from += 16) std::memcpy(out, from, 16);
    return;
  }
  if (distance == 1) {
    std::memset(out, out[-1], length);
    return;
  }
  // A short distance repeats a pattern: past its first bytes, a multiple
  // of the distance of at least 8 reads the same bytes in whole words.
  size_t stride = distance;
  while (stride < 8) stride += distance;
  for (size_t head = stride - distance; head > 0 && out < end; --head, ++out) {
    *out = *(out - distance);
  }
  for (; out < end; out += 8) std::memcpy(out, out - stride, 8);
}

}  // namespace unzip::codecs
