#pragma once
// The LZMA symbol decoder shared by method 14 and xz's LZMA2: literals,
// matches and repeated matches into an LzmaWindow, symbol by symbol, so
// that it can stop at any output limit or input shortage and go on later.
#include <array>
#include <cstdint>

#include "codecs/lzma/lzma_range_decoder.h"
#include "codecs/lzma/lzma_window.h"
#include "support/error.h"

namespace unzip::codecs {

struct LzmaProperties {
  unsigned lc = 3;  // literal context bits
  unsigned lp = 0;  // literal position bits
  unsigned pb = 2;  // position bits
};

// The properties byte: (pb * 5 + lp) * 9 + lc.
Result<LzmaProperties> ParseLzmaProperties(uint8_t byte);

enum class LzmaStop {
  kLimit,      // the output limit was reached
  kInput,      // a symbol may need more input than is safe to read
  kEndMarker,  // the end-of-stream marker was decoded
  kDamaged,    // a distance before the dictionary's start
};

constexpr unsigned kLzmaStates = 12;
constexpr unsigned kLzmaPositionStates = 16;

struct LzmaLengthProbabilities {
  uint16_t choice, choice2;
  std::array<std::array<uint16_t, 8>, kLzmaPositionStates> low, mid;
  std::array<uint16_t, 256> high;
};

struct LzmaProbabilities {
  std::array<uint16_t, kLzmaStates * kLzmaPositionStates> is_match, is_rep0_long;
  std::array<uint16_t, kLzmaStates> is_rep, is_rep_g0, is_rep_g1, is_rep_g2;
  std::array<std::array<uint16_t, 64>, 4> distance_slot;
  std::array<uint16_t, 115> distance_special;
  std::array<uint16_t, 16> align;
  LzmaLengthProbabilities match_length, rep_length;
};

class LzmaCore {
 public:
  // Room for literal tables of up to `max_literal_bits` = lc + lp.
  explicit LzmaCore(unsigned max_literal_bits);

  // A new state and fresh probabilities, with these properties.
  void Reset(const LzmaProperties& properties);

  // Decodes until the window reaches `limit`, or the range decoder passes
  // `input_stop` (symbols start only before it).
  LzmaStop Decode(RangeDecoder& rc, const uint8_t* input_stop, LzmaWindow& window, size_t limit);

  // Bytes of a match still to copy when the limit cut it.
  size_t pending() const { return pending_; }

 private:
  LzmaProperties properties_;
  LzmaProbabilities p_{};
  RawBuffer<uint16_t> literal_;  // only the part in use is set
  unsigned state_ = 0;
  std::array<uint32_t, 4> reps_{};
  size_t pending_ = 0;
};

}  // namespace unzip::codecs
