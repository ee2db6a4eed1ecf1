#include "codecs/lzma/lzma_core.h"

#include <algorithm>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr uint32_t kEndMarkerDistance = 0xffffffff;
constexpr unsigned kMinMatch = 2;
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
  auto* first = reinterpret_cast<uint16_t*>(&p_);
  std::fill(first, first + sizeof(p_) / sizeof(uint16_t), kLzmaProbabilityInit);
  std::fill_n(literal_.data(), size_t{0x300} << (properties.lc + properties.lp),
              kLzmaProbabilityInit);
  state_ = 0;
  reps_ = {};
  pending_ = 0;
}

void LzmaCore::DecodeLiteral(RangeDecoder& rc, LzmaWindow& window) {
  unsigned previous = window.empty() ? 0 : window.Back(0);
  unsigned position = static_cast<unsigned>(window.position()) & ((1u << properties_.lp) - 1);
  unsigned context = (position << properties_.lc) + (previous >> (8 - properties_.lc));
  uint16_t* probabilities = literal_.data() + size_t{0x300} * context;
  unsigned symbol = 1;
  if (state_ >= kLiteralStates) {
    unsigned match = window.Back(reps_[0]);
    do {
      unsigned match_bit = (match >> 7) & 1;
      match <<= 1;
      unsigned bit = rc.Bit(probabilities[((1 + match_bit) << 8) + symbol]);
      symbol = (symbol << 1) | bit;
      if (match_bit != bit) break;
    } while (symbol < 0x100);
  }
  while (symbol < 0x100) symbol = (symbol << 1) | rc.Bit(probabilities[symbol]);
  window.Put(static_cast<uint8_t>(symbol));
  state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
}

unsigned LzmaCore::DecodeLength(RangeDecoder& rc, LengthProbabilities& p, unsigned position_state) {
  if (!rc.Bit(p.choice)) return rc.Tree(p.low[position_state].data(), 3);
  if (!rc.Bit(p.choice2)) return 8 + rc.Tree(p.mid[position_state].data(), 3);
  return 16 + rc.Tree(p.high.data(), 8);
}

uint32_t LzmaCore::DecodeDistance(RangeDecoder& rc, unsigned length) {
  unsigned length_state = std::min(length, 3u);
  unsigned slot = rc.Tree(p_.distance_slot[length_state].data(), 6);
  if (slot < 4) return slot;
  unsigned direct_bits = (slot >> 1) - 1;
  uint32_t distance = (2 | (slot & 1)) << direct_bits;
  if (slot < 14) {
    return distance + rc.ReverseTree(p_.distance_special.data() + distance - slot, direct_bits);
  }
  distance += rc.Direct(direct_bits - 4) << 4;
  return distance + rc.ReverseTree(p_.align.data(), 4);
}

bool LzmaCore::PickRep(RangeDecoder& rc, unsigned state2, LzmaWindow& window, bool& short_rep) {
  if (window.empty()) return false;
  short_rep = false;
  if (!rc.Bit(p_.is_rep_g0[state_])) {
    short_rep = !rc.Bit(p_.is_rep0_long[state2]);
    return true;
  }
  uint32_t distance;
  if (!rc.Bit(p_.is_rep_g1[state_])) {
    distance = reps_[1];
  } else if (!rc.Bit(p_.is_rep_g2[state_])) {
    distance = reps_[2];
    reps_[2] = reps_[1];
  } else {
    distance = reps_[3];
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
  }
  reps_[1] = reps_[0];
  reps_[0] = distance;
  return true;
}

LzmaStop LzmaCore::Decode(RangeDecoder& rc, const uint8_t* input_stop, LzmaWindow& window,
                          size_t limit) {
  if (pending_ > 0) {
    size_t n = std::min(pending_, limit - window.position());
    window.CopyMatch(reps_[0], n);
    pending_ -= n;
  }
  const unsigned position_mask = (1u << properties_.pb) - 1;
  while (window.position() < limit && rc.next < input_stop) {
    unsigned position_state = static_cast<unsigned>(window.position()) & position_mask;
    unsigned state2 = state_ * kPositionStates + position_state;
    if (!rc.Bit(p_.is_match[state2])) {
      DecodeLiteral(rc, window);
      continue;
    }
    unsigned length;
    if (!rc.Bit(p_.is_rep[state_])) {
      length = DecodeLength(rc, p_.match_length, position_state);
      state_ = state_ < kLiteralStates ? 7 : 10;
      uint32_t distance = DecodeDistance(rc, length);
      if (distance == kEndMarkerDistance) return LzmaStop::kEndMarker;
      reps_ = {distance, reps_[0], reps_[1], reps_[2]};
      if (!window.Reaches(distance)) return LzmaStop::kDamaged;
    } else {
      bool short_rep = false;
      if (!PickRep(rc, state2, window, short_rep)) return LzmaStop::kDamaged;
      if (short_rep) {
        state_ = state_ < kLiteralStates ? 9 : 11;
        window.Put(window.Back(reps_[0]));
        continue;
      }
      length = DecodeLength(rc, p_.rep_length, position_state);
      state_ = state_ < kLiteralStates ? 8 : 11;
    }
    size_t total = length + kMinMatch;
    size_t n = std::min(total, limit - window.position());
    window.CopyMatch(reps_[0], n);
    pending_ = total - n;
  }
  return window.position() >= limit ? LzmaStop::kLimit : LzmaStop::kInput;
}

}  // namespace unzip::codecs
