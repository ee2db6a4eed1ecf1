// Decoding one symbol: from the current context, then, after each escape,
// from the next shorter context that has symbols not yet ruled out; and
// the updates that stay within the context the symbol was found in, here
// where they can be inlined.
#include <algorithm>

#include "codecs/ppmd/ppmd8_model.h"

namespace unzip::codecs::ppmd8 {
namespace {

constexpr int kEscape = -3;
constexpr uint8_t kPossible = 0xFF;
constexpr uint32_t kBinaryScale = 1u << 14;
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The index of the first of `n` ascending totals above `value`, which the
// last is: the count of those not above it, without a branch the code's
// value would mispredict, and in vector registers where there are some.
unsigned FirstAbove(const uint16_t* totals, unsigned n, uint32_t value) {
  unsigned not_above = 0;
  for (unsigned i = 0; i < n; ++i) not_above += totals[i] <= value;
  return not_above;
}

constexpr unsigned kGroup = 4;

uint32_t Unmasked(const uint8_t* state, const uint8_t* masks) { return state[1] & masks[state[0]]; }

// The states in the first group: those that do not fill one, or a full one.
unsigned HeadStates(unsigned n) { return ((n - 1) & (kGroup - 1)) + 1; }

// The running totals of the unmasked counts of `n` states, one after each
// group of four (the first group is the head); returns the number of groups.
unsigned UnmaskedTotals(const uint8_t* states, unsigned n, const uint8_t* masks, uint16_t* totals) {
  constexpr unsigned kSize = 6;
  const unsigned head = HeadStates(n);
  const uint8_t* at = states;
  uint32_t sum = 0;
  for (unsigned i = 0; i < head; ++i, at += kSize) sum += Unmasked(at, masks);
  totals[0] = static_cast<uint16_t>(sum);
  unsigned groups = 1;
  for (unsigned left = n - head; left > 0; left -= kGroup, at += kGroup * kSize) {
    sum += Unmasked(at, masks) + Unmasked(at + kSize, masks) + Unmasked(at + 2 * kSize, masks) +
           Unmasked(at + 3 * kSize, masks);
    totals[groups++] = static_cast<uint16_t>(sum);
  }
  return groups;
}

// The state among `n` whose unmasked count holds `value`, which the last
// of the totals is above, and the total below it.
unsigned FindUnmasked(const uint8_t* states, unsigned n, const uint16_t* totals,
                      const uint8_t* masks, uint32_t value, uint32_t& below) {
  constexpr unsigned kSize = 6;
  const unsigned head = HeadStates(n);
  const unsigned group = FirstAbove(totals, (n - head) / kGroup + 1, value);
  unsigned found = group == 0 ? 0 : head + (group - 1) * kGroup;
  below = group == 0 ? 0 : totals[group - 1];
  for (;; ++found) {
    const uint32_t freq = Unmasked(states + found * kSize, masks);
    if (value < below + freq) return found;
    below += freq;
  }
}

}  // namespace

inline void Model::UpdateFirst() {
  const uint32_t state = found_state_;
  const unsigned freq = Freq(state) + 4;
  const unsigned summ = SummFreq(min_context_);
  prev_success_ = 2 * (freq - 4) >= summ;
  run_length_ += static_cast<int32_t>(prev_success_);
  SetSummFreq(min_context_, summ + 4);
  SetFreq(state, freq);
  if (freq > kMaxFreq) HalveCounts();
  MoveToSuccessor();
}

inline void Model::UpdateOther() {
  uint32_t state = found_state_;
  const unsigned freq = Freq(state) + 4;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4);
  SetFreq(state, freq);
  if (freq > Freq(state - kStateSize)) {
    SwapStates(state, state - kStateSize);
    found_state_ = state - kStateSize;
    if (freq > kMaxFreq) HalveCounts();
  }
  MoveToSuccessor();
}

void Model::UpdateAfterEscape() {
  const unsigned freq = Freq(found_state_) + 4;
  run_length_ = init_run_length_;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4);
  SetFreq(found_state_, freq);
  if (freq > kMaxFreq) HalveCounts();
  Learn();
}

inline void Model::UpdateBinary() {
  const unsigned freq = Freq(found_state_);
  SetFreq(found_state_, freq + (freq < 196));
  prev_success_ = 1;
  ++run_length_;
  MoveToSuccessor();
}

inline void Model::MoveToSuccessor() {
  const uint32_t next = Successor(found_state_);
  if (order_drop_ == 0 && next >= arena_->units_start) {
    min_context_ = max_context_ = next;
  } else {
    Learn();
  }
}

int Model::DecodeSymbol(RangeDecoder& rc) {
  // An escape, and the update after most symbols, go to the suffix: fetch
  // it while this context is decoded.
  __builtin_prefetch(base_ + Suffix(min_context_));
  int symbol = NumStats(min_context_) != 0 ? DecodeFromStats(rc) : DecodeBinary(rc);
  if (symbol != kEscape) return symbol;
  return DecodeAfterEscape(rc);
}

int Model::DecodeFromStats(RangeDecoder& rc) {
  uint32_t total = std::min<uint32_t>(SummFreq(min_context_), rc.range());
  if (total == 0) return kDamaged;
  const uint32_t count = rc.Threshold(total);
  const uint8_t* const first = base_ + Stats(min_context_);
  __builtin_prefetch(base_ + Load<uint32_t>(first + 2));  // where the likeliest symbol leads
  // The first state is the likeliest, and the only one whose success counts.
  uint32_t below = first[1];
  if (count < below) {
    rc.Decode(0, below);
    rc.Normalize();
    found_state_ = Stats(min_context_);
    const uint8_t symbol = first[0];
    UpdateFirst();
    return symbol;
  }
  prev_success_ = 0;
  const uint8_t* at = first + kStateSize;
  for (unsigned left = NumStats(min_context_); left > 0; --left, at += kStateSize) {
    const unsigned freq = at[1];
    if (count < below + freq) {
      rc.Decode(below, freq);
      rc.Normalize();
      found_state_ = static_cast<uint32_t>(at - base_);
      const uint8_t symbol = at[0];
      UpdateOther();
      return symbol;
    }
    below += freq;
  }
  if (count >= total) return kDamaged;
  rc.Decode(below, total - below);
  MaskAll(min_context_, true);
  return kEscape;
}

inline uint16_t& Model::BinaryProbability() {
  uint32_t state = OneState(min_context_);
  unsigned row = kTables.count_bucket[Freq(state) - 1];
  unsigned column = prev_success_ + ((run_length_ >> 26) & 0x20) +
                    kTables.suffix_bucket[NumStats(Suffix(min_context_))] + Flags(min_context_);
  return binary_summ_[row * kBinaryColumns + column];
}

int Model::DecodeBinary(RangeDecoder& rc) {
  // The context that likely comes next, fetched while this one decodes.
  __builtin_prefetch(base_ + Successor(OneState(min_context_)));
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
  masks_.fill(kPossible);
  masks_[Symbol(OneState(min_context_))] = 0;
  prev_success_ = 0;
  return kEscape;
}

inline Model::See& Model::EscapeEstimate(unsigned masked_count, uint32_t& escape_frequency) {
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

void Model::MaskAll(uint32_t context, bool first) {
  if (first) masks_.fill(kPossible);
  const uint8_t* state = base_ + Stats(context);
  for (unsigned left = NumStats(context) + 1; left > 0; --left, state += kStateSize) {
    masks_[*state] = 0;
  }
}

int Model::DecodeAfterEscape(RangeDecoder& rc) {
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
    // The running total of the unmasked counts after each group of four
    // states: the symbol is then found by halving and a walk through at
    // most four states, not through all (up to 256) again.
    std::array<uint16_t, 64> through;
    const unsigned groups =
        UnmaskedTotals(base_ + stats, count_states, masks_.data(), through.data());
    const uint32_t unmasked = through[groups - 1];
    min_context_ = context;
    uint32_t escape;
    See& see = EscapeEstimate(masked_count, escape);
    const uint32_t all = escape + unmasked;
    const uint32_t total = std::min(all, rc.range());
    const uint32_t count = rc.Threshold(total);
    if (count < unmasked) {
      uint32_t below;
      const unsigned found =
          FindUnmasked(base_ + stats, count_states, through.data(), masks_.data(), count, below);
      const uint32_t state = stats + found * kStateSize;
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
    MaskAll(context, false);
  }
}

}  // namespace unzip::codecs::ppmd8
