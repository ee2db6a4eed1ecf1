#pragma once
// The move-to-front list of a bzip2 block's bytes: 256 values in 32 words,
// the front in the low byte of the first. Most positions taken are small,
// so the first word is moved alone, without a loop; deeper positions move
// whole words, each read before the word above it is written.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace unzip::codecs {

class Bzip2MoveToFront {
 public:
  static_assert(std::endian::native == std::endian::little);

  explicit Bzip2MoveToFront(std::span<const uint8_t, 256> order) {
    std::memcpy(words_.data(), order.data(), 256);
  }

  uint8_t Front() const { return static_cast<uint8_t>(words_[0]); }

  // The byte at `position` (below 256), moved to the front.
  uint8_t Take(size_t position) {
    uint8_t byte = reinterpret_cast<const uint8_t*>(words_.data())[position];
    size_t word = position / 8;
    // The bytes of the word up to `position`; those above it stay.
    uint64_t moved = ~(~uint64_t{0} << (8 * (position % 8)) << 8);
    uint64_t top = words_[word];
    if (word == 0) {
      words_[0] = (top & ~moved) | (((top << 8) | byte) & moved);
      return byte;
    }
    words_[word] = (top & ~moved) | (((top << 8) | (words_[word - 1] >> 56)) & moved);
    for (size_t w = word - 1; w > 0; --w) words_[w] = words_[w] << 8 | words_[w - 1] >> 56;
    words_[0] = words_[0] << 8 | byte;
    return byte;
  }

 private:
  std::array<uint64_t, 32> words_;
};

}  // namespace unzip::codecs
