#pragma once
// The move-to-front list of a bzip2 block's bytes: 256 values in 32 words,
// the front in the low byte of the first. Most positions taken are in the
// first word, which is moved alone, without a loop or a memory access;
// deeper ones move the bytes above the first word in words or in sixteens.
//
// The first word is the caller's to keep, in a local variable: held here,
// it would go back to memory at every byte the caller writes through a
// pointer, as such a byte might alias it.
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

  uint64_t first_word() const { return words_[0]; }

  static uint8_t Front(uint64_t first_word) { return static_cast<uint8_t>(first_word); }

  // The byte at `position` (below 256), moved to the front.
  uint8_t Take(uint64_t& first_word, size_t position) {
    if (position >= 8) {
      uint8_t byte = TakeDeep(first_word, position);
      first_word = first_word << 8 | byte;
      return byte;
    }
    auto byte = static_cast<uint8_t>(first_word >> (8 * position));
    first_word = Shifted(first_word, position, byte);
    return byte;
  }

 private:
  // `word` with its bytes up to `position` moved up one, `carry` below.
  static uint64_t Shifted(uint64_t word, size_t position, uint8_t carry) {
    uint64_t moved = ~(~uint64_t{0} << (8 * (position % 8)) << 8);
    return (word & ~moved) | (((word << 8) | carry) & moved);
  }

  // Moves the bytes from 8 up to `position` (8 to 255) up by one; the
  // caller moves the first word. Past the third word, sixteen bytes a step
  // from the top down: no load reads what a store before it wrote. Out of
  // line, so that the caller's loop keeps its registers.
  [[gnu::noinline]] uint8_t TakeDeep(uint64_t first_word, size_t position) {
    auto* bytes = reinterpret_cast<uint8_t*>(words_.data());
    uint8_t byte = bytes[position];
    auto carry = static_cast<uint8_t>(first_word >> 56);
    if (position < 24) {
      size_t word = position / 8;
      uint8_t below = word == 1 ? carry : static_cast<uint8_t>(words_[1] >> 56);
      words_[word] = Shifted(words_[word], position, below);
      if (word == 2) words_[1] = words_[1] << 8 | carry;
      return byte;
    }
    uint8_t bottom[16];
    std::memcpy(bottom, bytes + 8, 16);
    for (size_t end = position; end > 24; end -= 16) {
      uint8_t chunk[16];
      std::memcpy(chunk, bytes + end - 16, 16);
      std::memcpy(bytes + end - 15, chunk, 16);
    }
    std::memcpy(bytes + 9, bottom, 16);
    bytes[8] = carry;
    return byte;
  }

  std::array<uint64_t, 32> words_;  // words_[0] stale once handed out
};

}  // namespace unzip::codecs
