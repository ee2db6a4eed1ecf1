#pragma once
// LZMA's binary range decoder: adaptive bits with 11-bit probabilities,
// direct bits, and the bit trees built of them. It reads its bytes without
// bounds checks: callers decode a symbol only while enough input (or
// zero padding) follows.
#include <cstddef>
#include <cstdint>

namespace unzip::codecs {

constexpr uint16_t kLzmaProbabilityInit = 1024;

struct RangeDecoder {
  static constexpr uint32_t kTop = uint32_t{1} << 24;
  // At most this many bytes are read for one LZMA symbol.
  static constexpr size_t kMaxSymbolInput = 24;
  static constexpr size_t kInitBytes = 5;

  uint32_t range = 0xffffffff;
  uint32_t code = 0;
  const uint8_t* next = nullptr;

  // False when the first byte, always zero from an encoder, is not.
  bool Init(const uint8_t* bytes) {
    range = 0xffffffff;
    code = uint32_t{bytes[1]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 8 | bytes[4];
    next = bytes + kInitBytes;
    return bytes[0] == 0;
  }

  // A stream ends with the code at zero: anything else is damage.
  bool finished() const { return code == 0; }

  [[gnu::always_inline]] void Normalize() {
    if (range < kTop) {
      range <<= 8;
      code = (code << 8) | *next++;
    }
  }

  [[gnu::always_inline]] unsigned Bit(uint16_t& probability) {
    uint32_t bound = (range >> 11) * probability;
    unsigned bit;
    if (code < bound) {
      range = bound;
      probability = static_cast<uint16_t>(probability + ((2048 - probability) >> 5));
      bit = 0;
    } else {
      range -= bound;
      code -= bound;
      probability = static_cast<uint16_t>(probability - (probability >> 5));
      bit = 1;
    }
    Normalize();
    return bit;
  }

  // The same without a branch on the bit, for the bits of the trees
  // (literals, lengths, distances), which a branch predictor misses too
  // often: masks instead of a jump pick the new range, code and
  // probability.
  [[gnu::always_inline]] unsigned UnpredictableBit(uint16_t& probability) {
    uint32_t p = probability;
    uint32_t bound = (range >> 11) * p;
    uint32_t bit = code >= bound ? 1 : 0;
    uint32_t mask = 0 - bit;
    range = bound ^ ((bound ^ (range - bound)) & mask);
    code -= bound & mask;
    // Masks pick between the two updates: p - p / 32 for a one, p + (2048
    // - p) / 32 for a zero.
    uint32_t toward = (2048 - p) ^ ((p ^ (2048 - p)) & mask);
    uint32_t step = toward >> 5;
    probability = static_cast<uint16_t>(p + ((step ^ mask) - mask));
    Normalize();
    return bit;
  }

  [[gnu::always_inline]] uint32_t Direct(unsigned count) {
    uint32_t result = 0;
    for (; count > 0; --count) {
      range >>= 1;
      uint32_t bit = code >= range ? 1 : 0;
      code -= range & (0 - bit);
      result = (result << 1) | bit;
      Normalize();
    }
    return result;
  }

  [[gnu::always_inline]] unsigned UnpredictableTree8(uint16_t* probabilities) {
    unsigned m = 1;
    for (unsigned i = 0; i < 8; ++i) m = (m << 1) | UnpredictableBit(probabilities[m]);
    return m;
  }

  // Most significant bit first; `probabilities` indexed from 1.
  [[gnu::always_inline]] unsigned Tree(uint16_t* probabilities, unsigned bits) {
    unsigned m = 1;
    for (unsigned i = 0; i < bits; ++i) m = (m << 1) | UnpredictableBit(probabilities[m]);
    return m - (1u << bits);
  }

  [[gnu::always_inline]] unsigned ReverseTree(uint16_t* probabilities, unsigned bits) {
    unsigned m = 1;
    unsigned symbol = 0;
    for (unsigned i = 0; i < bits; ++i) {
      unsigned bit = UnpredictableBit(probabilities[m]);
      m = (m << 1) | bit;
      symbol |= bit << i;
    }
    return symbol;
  }
};

}  // namespace unzip::codecs
