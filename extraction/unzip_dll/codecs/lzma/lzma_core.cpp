/*
 * Decodes LZMA symbols with adaptive probabilities chosen by the state, the output position and
 * nearby bytes. Reset must set the probabilities before the first Decode. Decode copies the range
 * decoder, window cursor, state and last four distances into locals, loops over literals and
 * matches until a limit, and writes them back on the way out. A match cut by the output limit
 * leaves its rest in pending_, which the next call copies first.
 */
#include "codecs/lzma/lzma_core.h"

#include <algorithm>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr uint32_t kEndMarkerDistance = 0xffffffff;
constexpr unsigned kMinMatch = 2;
// States below 7 follow a literal; from 7 on, the last symbol was a match or a repeat.
constexpr unsigned kLiteralStates = 7;

template <typename Array>
void Fill(Array& probabilities) {
  std::fill(std::begin(probabilities), std::end(probabilities), kLzmaProbabilityInit);
}

}  // namespace

Result<LzmaProperties> ParseLzmaProperties(uint8_t byte) {
  if (byte >= 9 * 5 * 5) return DamagedStream("propriétés LZMA invalides");
  LzmaProperties properties;
  properties.lc = byte % 9;
  properties.lp = byte / 9 % 5;
  properties.pb = byte / 45;
  return properties;
}

LzmaCore::LzmaCore(unsigned max_literal_bits) : literal_(size_t{0x300} << max_literal_bits) {}

void LzmaCore::Reset(const LzmaProperties& properties) {
  properties_ = properties;
  // Fills the whole struct as one run of uint16_t, so LzmaProbabilities must hold no other type.
  auto* first = reinterpret_cast<uint16_t*>(&p_);
  std::fill(first, first + sizeof(p_) / sizeof(uint16_t), kLzmaProbabilityInit);
  // lc + lp must not exceed the max_literal_bits given to the constructor, or this writes past the
  // buffer.
  std::fill_n(literal_.data(), size_t{0x300} << (properties.lc + properties.lp),
              kLzmaProbabilityInit);
  state_ = 0;
  reps_ = {};
  pending_ = 0;
}

namespace {

// What the symbol loop changes at every symbol, held in locals for the
// loop's length: the window's bytes are stored through a byte pointer,
// which may alias any member, so members would go back to memory at
// every byte.
struct Registers {
  RangeDecoder rc;
  LzmaWindow::Cursor out;
  unsigned state;
  uint32_t rep0, rep1, rep2, rep3;
};

[[gnu::always_inline]] inline unsigned LiteralDone(unsigned state) {
  return state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
}

// After a match, the literal's bits are decoded with the byte at rep0 as
// context for as long as they agree with it: `offset` is 0x100 while they
// do and 0 from the first difference on.
[[gnu::always_inline]] inline unsigned MatchedLiteral(RangeDecoder& rc, uint16_t* probabilities,
                                                      unsigned match) {
  unsigned symbol = 1;
  unsigned offset = 0x100;
  do {
    match <<= 1;
    unsigned match_bit = match & offset;
    unsigned bit = rc.UnpredictableBit(probabilities[offset + match_bit + symbol]);
    symbol = (symbol << 1) | bit;
    // The offset survives only if both bits are equal: a 1 keeps it when match_bit is 0x100, a 0
    // when match_bit is 0.
    offset &= bit ? match_bit : ~match_bit;
  } while (symbol < 0x100);
  return symbol;
}

[[gnu::always_inline]] inline void DecodeLiteral(Registers& r, uint16_t* literal,
                                                 const LzmaProperties& properties) {
  unsigned position = static_cast<unsigned>(r.out.position) & ((1u << properties.lp) - 1);
  // With lc = 3 and lp = 0, a previous byte of 0x41 gives context 0x41 >> 5 = 2, whose table
  // starts at 0x600. Each context has 0x300 entries: 0x100 for plain decoding and 0x100 for each
  // value of the matched bit.
  unsigned context = (position << properties.lc) + (r.out.Previous() >> (8 - properties.lc));
  uint16_t* probabilities = literal + size_t{0x300} * context;
  unsigned symbol = r.state >= kLiteralStates
                        ? MatchedLiteral(r.rc, probabilities, r.out.Back(r.rep0))
                        : r.rc.UnpredictableTree8(probabilities);
  r.out.Put(static_cast<uint8_t>(symbol));
  r.state = LiteralDone(r.state);
}

// Returns the length less kMinMatch, in three ranges: 0 to 7, 8 to 15 and 16 to 271.
[[gnu::always_inline]] inline unsigned DecodeLength(RangeDecoder& rc, LzmaLengthProbabilities& p,
                                                    unsigned position_state) {
  if (!rc.Bit(p.choice)) return rc.Tree(p.low[position_state].data(), 3);
  if (!rc.Bit(p.choice2)) return 8 + rc.Tree(p.mid[position_state].data(), 3);
  return 16 + rc.Tree(p.high.data(), 8);
}

[[gnu::always_inline]] inline uint32_t DecodeDistance(RangeDecoder& rc, LzmaProbabilities& p,
                                                      unsigned length) {
  unsigned length_state = std::min(length, 3u);
  unsigned slot = rc.Tree(p.distance_slot[length_state].data(), 6);
  if (slot < 4) return slot;
  // The slot gives the two top bits and the number of bits below them: slot 5 has one, so its
  // distances are 3 << 1 = 6 and 7.
  unsigned direct_bits = (slot >> 1) - 1;
  uint32_t distance = (2 | (slot & 1)) << direct_bits;
  if (slot < 14) {
    // Subtracting the slot packs the small trees into one array: slot 4 starts at 4 - 4 = 0, slot
    // 5 at 6 - 5 = 1, slot 13 at 96 - 13 = 83.
    return distance + rc.ReverseTree(p.distance_special.data() + distance - slot, direct_bits);
  }
  // From slot 14 on, the middle bits have no probabilities and only the lowest four are modelled.
  // Slot 63 with every bit set gives 0xffffffff, the end marker.
  distance += rc.Direct(direct_bits - 4) << 4;
  return distance + rc.ReverseTree(p.align.data(), 4);
}

// Picks the repeated distance into rep0; true for a one-byte repeat.
[[gnu::always_inline]] inline bool PickRep(Registers& r, LzmaProbabilities& p, unsigned state2) {
  if (!r.rc.Bit(p.is_rep_g0[r.state])) return !r.rc.Bit(p.is_rep0_long[state2]);
  uint32_t distance;
  if (!r.rc.Bit(p.is_rep_g1[r.state])) {
    distance = r.rep1;
  } else if (!r.rc.Bit(p.is_rep_g2[r.state])) {
    distance = r.rep2;
    r.rep2 = r.rep1;
  } else {
    distance = r.rep3;
    r.rep3 = r.rep2;
    r.rep2 = r.rep1;
  }
  // The chosen distance moves to the front and those before it shift back: picking rep2 from a, b,
  // c, d leaves c, a, b, d.
  r.rep1 = r.rep0;
  r.rep0 = distance;
  return false;
}

}  // namespace

LzmaStop LzmaCore::Decode(RangeDecoder& rc, const uint8_t* input_stop, LzmaWindow& window,
                          size_t limit) {
  Registers r{rc, window.cursor(), state_, reps_[0], reps_[1], reps_[2], reps_[3]};
  if (pending_ > 0) {
    size_t n = std::min(pending_, limit - r.out.position);
    r.out.CopyMatch(r.rep0, n);
    pending_ -= n;
  }
  const LzmaProperties properties = properties_;
  const unsigned position_mask = (1u << properties.pb) - 1;
  uint16_t* const literal = literal_.data();
  LzmaProbabilities& p = p_;
  LzmaStop stop = LzmaStop::kLimit;
  while (r.out.position < limit) {
    // Checked once for each symbol, so input_stop must leave the caller's buffer readable for one
    // whole symbol beyond it.
    if (r.rc.next >= input_stop) {
      stop = LzmaStop::kInput;
      break;
    }
    unsigned position_state = static_cast<unsigned>(r.out.position) & position_mask;
    unsigned state2 = r.state * kLzmaPositionStates + position_state;
    if (!r.rc.Bit(p.is_match[state2])) {
      DecodeLiteral(r, literal, properties);
      continue;
    }
    unsigned length;
    if (!r.rc.Bit(p.is_rep[r.state])) {
      length = DecodeLength(r.rc, p.match_length, position_state);
      r.state = r.state < kLiteralStates ? 7 : 10;
      uint32_t distance = DecodeDistance(r.rc, p, length);
      // Tested before the distances shift, so the marker never becomes a repeat distance.
      if (distance == kEndMarkerDistance) {
        stop = LzmaStop::kEndMarker;
        break;
      }
      r.rep3 = r.rep2;
      r.rep2 = r.rep1;
      r.rep1 = r.rep0;
      r.rep0 = distance;
      if (!r.out.Reaches(distance)) {
        stop = LzmaStop::kDamaged;
        break;
      }
    } else {
      // Repeat distances are either zero from Reset or have passed Reaches when first decoded, so
      // only an empty window has to be refused here.
      if (r.out.empty()) {
        stop = LzmaStop::kDamaged;
        break;
      }
      if (PickRep(r, p, state2)) {
        r.state = r.state < kLiteralStates ? 9 : 11;
        r.out.Put(r.out.Back(r.rep0));
        continue;
      }
      length = DecodeLength(r.rc, p.rep_length, position_state);
      r.state = r.state < kLiteralStates ? 8 : 11;
    }
    size_t total = length + kMinMatch;
    size_t n = std::min(total, limit - r.out.position);
    r.out.CopyMatch(r.rep0, n);
    pending_ = total - n;
  }
  // Every exit from the loop is a break, so that these copies are always written back.
  rc = r.rc;
  window.Commit(r.out);
  state_ = r.state;
  reps_ = {r.rep0, r.rep1, r.rep2, r.rep3};
  return stop;
}

}  // namespace unzip::codecs
