// Decoding one symbol: from the current context, then, after each escape,
// from the next shorter context that has symbols not yet ruled out.
#include <algorithm>

#include "codecs/ppmd/ppmd8_model.h"

namespace unzip::codecs::ppmd8 {
namespace {

constexpr int kEscape = -3;
constexpr uint8_t kPossible = 0xFF;
constexpr uint32_t kBinaryScale = 1u << 14;
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The first of `n` ascending totals above `value`, which the last is: by
// halving without branches, which the code's value would mispredict.
unsigned FirstAbove(const uint16_t* totals, unsigned n, uint32_t value) {
  const uint16_t* at = totals;
  while (n > 1) {
    const unsigned half = n / 2;
    at = at[half] <= value ? at + half : at;
    n -= half;
  }
  return static_cast<unsigned>(at - totals) + (at[0] <= value);
}

}  // namespace

int Model::DecodeSymbol(RangeDecoder& rc) {
  Masks masked;
  int symbol = NumStats(min_context_) != 0 ? DecodeFromStats(rc, masked) : DecodeBinary(rc, masked);
  return symbol == kEscape ? DecodeAfterEscape(rc, masked) : symbol;
}

int Model::DecodeFromStats(RangeDecoder& rc, Masks& masked) {
  uint32_t total = std::min<uint32_t>(SummFreq(min_context_), rc.range());
  if (total == 0) return kDamaged;
  const uint32_t count = rc.Threshold(total);
  uint32_t state = Stats(min_context_);
  uint32_t below = 0;
  for (unsigned left = NumStats(min_context_) + 1; left > 0; --left, state += kStateSize) {
    unsigned freq = Freq(state);
    if (count < below + freq) {
      rc.Decode(below, freq);
      rc.Normalize();
      found_state_ = state;
      uint8_t symbol = Symbol(state);
      if (below == 0) {
        UpdateFirst();
      } else {
        UpdateOther();
      }
      return symbol;
    }
    if (below == 0) prev_success_ = 0;
    below += freq;
  }
  if (count >= total) return kDamaged;
  rc.Decode(below, total - below);
  MaskAll(min_context_, masked);
  return kEscape;
}

uint16_t& Model::BinaryProbability() {
  uint32_t state = OneState(min_context_);
  unsigned row = kTables.count_bucket[Freq(state) - 1];
  unsigned column = prev_success_ + ((run_length_ >> 26) & 0x20) +
                    kTables.suffix_bucket[NumStats(Suffix(min_context_))] + Flags(min_context_);
  return binary_summ_[row * kBinaryColumns + column];
}

int Model::DecodeBinary(RangeDecoder& rc, Masks& masked) {
  uint16_t& probability = BinaryProbability();
  uint32_t p = probability;
  const uint32_t bound = (rc.range() >> 14) * p;
  p -= (p + 32) >> 7;
  if (rc.BelowBound(bound)) {
    probability = static_cast<uint16_t>(p + 128);
    rc.TakeLow(bound);
    rc.Normalize();
    found_state_ = OneState(min_context_);
    uint8_t symbol = Symbol(found_state_);
    UpdateBinary();
    return symbol;
  }
  probability = static_cast<uint16_t>(p);
  init_escape_ = kExpEscape[std::min<uint32_t>(p >> 10, 15)];
  rc.TakeHigh(bound, kBinaryScale);
  masked.fill(kPossible);
  masked[Symbol(OneState(min_context_))] = 0;
  prev_success_ = 0;
  return kEscape;
}

Model::See& Model::EscapeEstimate(unsigned masked_count, uint32_t& escape_frequency) {
  const uint32_t context = min_context_;
  const unsigned num_stats = NumStats(context);
  if (num_stats == 0xFF) {
    escape_frequency = 1;
    return dummy_see_;
  }
  unsigned column = (SummFreq(context) > 11 * (num_stats + 1)) +
                    2 * (2 * num_stats < NumStats(Suffix(context)) + masked_count) + Flags(context);
  See& see = see_[kTables.count_bucket[num_stats + 2] - 3][column];
  unsigned rate = see.sum >> see.shift;
  see.sum = static_cast<uint16_t>(see.sum - rate);
  escape_frequency = rate + (rate == 0);
  return see;
}

void Model::MaskAll(uint32_t context, Masks& masked) const {
  masked.fill(kPossible);
  uint32_t state = Stats(context);
  for (unsigned left = NumStats(context) + 1; left > 0; --left, state += kStateSize) {
    masked[Symbol(state)] = 0;
  }
}

int Model::DecodeAfterEscape(RangeDecoder& rc, Masks& masked) {
  for (;;) {
    rc.Normalize();
    uint32_t context = min_context_;
    const unsigned masked_count = NumStats(context);
    do {
      ++order_drop_;
      if (Suffix(context) == 0) return kEndMark;
      context = Suffix(context);
    } while (NumStats(context) == masked_count);
    const uint32_t stats = Stats(context);
    const unsigned count_states = NumStats(context) + 1;
    // The running total of the unmasked counts: the symbol is then found
    // by halving, not by a second walk through (up to 256) states.
    std::array<uint16_t, 256> through;
    uint32_t unmasked = 0;
    const uint8_t* at = base_ + stats;
    unsigned i = count_states & 1;
    if (i != 0) {
      unmasked = at[1] & masked[at[0]];
      through[0] = static_cast<uint16_t>(unmasked);
      at += kStateSize;
    }
    for (; i < count_states; i += 2, at += 2 * kStateSize) {
      const uint32_t first = at[1] & masked[at[0]];
      const uint32_t second = at[kStateSize + 1] & masked[at[kStateSize]];
      through[i] = static_cast<uint16_t>(unmasked += first);
      through[i + 1] = static_cast<uint16_t>(unmasked += second);
    }
    min_context_ = context;
    uint32_t escape;
    See& see = EscapeEstimate(masked_count, escape);
    const uint32_t all = escape + unmasked;
    const uint32_t total = std::min(all, rc.range());
    const uint32_t count = rc.Threshold(total);
    if (count < unmasked) {
      const unsigned found = FirstAbove(through.data(), count_states, count);
      const uint32_t state = stats + found * kStateSize;
      const uint32_t below = found == 0 ? 0 : through[found - 1];
      rc.Decode(below, Freq(state));
      rc.Normalize();
      if (see.shift < 7 && --see.count == 0) {
        see.sum = static_cast<uint16_t>(see.sum << 1);
        see.count = static_cast<uint8_t>(3 << see.shift++);
      }
      found_state_ = state;
      uint8_t symbol = Symbol(state);
      UpdateAfterEscape();
      return symbol;
    }
    if (count >= total) return kDamaged;
    rc.Decode(unmasked, total - unmasked);
    see.sum = static_cast<uint16_t>(see.sum + all);
    for (unsigned i = 0; i < count_states; ++i) masked[Symbol(stats + i * kStateSize)] = 0;
  }
}

}  // namespace unzip::codecs::ppmd8
