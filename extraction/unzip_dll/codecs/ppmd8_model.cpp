// The model's start and the updates after a symbol that stay within the
// current context.
#include "ppmd8_model.h"

#include <algorithm>

namespace unzip::codecs::ppmd8 {
namespace {

constexpr unsigned kMaxFreq = 124;
constexpr uint16_t kInitBinaryEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051};

}  // namespace

void Model::Start(unsigned order, Restoration restoration) {
  max_order_ = order;
  restoration_ = restoration;
  Restart();
}

void Model::Restart() {
  arena_->Reset();
  order_drop_ = max_order_;
  // Starts below zero, at the order capped at 12, negated, less one: order 5 gives -6, order 16
  // gives -13.
  init_run_length_ = -static_cast<int32_t>(max_order_ < 12 ? max_order_ : 12) - 1;
  run_length_ = init_run_length_;
  prev_success_ = 0;

  // The order-0 context holds every byte once.
  const uint32_t root = arena_->AllocContext();
  // The last size class, 37, is 128 units, room for 256 states at two per unit.
  const uint32_t stats = arena_->AllocUnits(kSizeClasses - 1);
  min_context_ = max_context_ = root;
  found_state_ = stats;
  SetNumStats(root, 255);
  SetFlags(root, 0);
  // The 256 counts of one, plus one for the escape.
  SetSummFreq(root, 257);
  SetStats(root, stats);
  SetSuffix(root, 0);
  for (unsigned symbol = 0; symbol < 256; ++symbol) {
    uint32_t state = stats + symbol * kStateSize;
    SetSymbol(state, static_cast<uint8_t>(symbol));
    SetFreq(state, 1);
    SetSuccessor(state, 0);
  }

  // `i` stops at the first index past the row's bucket, so rows for larger counts subtract less:
  // row 0 has i = 1, and k = 0 gives 16384 - 15581 / 2 = 8594.
  unsigned i = 0;
  for (unsigned row = 0; row < 25; ++row) {
    while (kTables.count_bucket[i] == row) ++i;
    for (unsigned k = 0; k < 8; ++k) {
      auto value = static_cast<uint16_t>((1u << 14) - kInitBinaryEscape[k] / (i + 1));
      for (unsigned column = k; column < kBinaryColumns; column += 8) {
        binary_summ_[row * kBinaryColumns + column] = value;
      }
    }
  }
  i = 0;
  for (unsigned row = 0; row < see_.size(); ++row) {
    while (kTables.count_bucket[i + 3] == row + 3) ++i;
    for (See& see : see_[row]) see = See{static_cast<uint16_t>((2 * i + 5) << 3), 3, 7};
  }
  dummy_see_ = See{0, 7, 64};
}

void Model::UpdateFirst() {
  const uint32_t state = found_state_;
  const unsigned freq = Freq(state) + 4;
  const unsigned summ = SummFreq(min_context_);
  // Compares the count before its increment: 10 out of 20 is a success, 9 is not.
  prev_success_ = 2 * (freq - 4) >= summ;
  run_length_ += static_cast<int32_t>(prev_success_);
  SetSummFreq(min_context_, summ + 4);
  SetFreq(state, freq);
  if (freq > kMaxFreq) HalveCounts();
  MoveToSuccessor();
}

void Model::UpdateOther() {
  uint32_t state = found_state_;
  const unsigned freq = Freq(state) + 4;
  SetSummFreq(min_context_, SummFreq(min_context_) + 4);
  SetFreq(state, freq);
  // One swap keeps the list roughly sorted. The limit is tested only here because a count above it
  // always passes a neighbour that is within it.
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
  // Goes straight to Learn, never trying the successor first as the other updates do.
  Learn();
}

void Model::UpdateBinary() {
  const unsigned freq = Freq(found_state_);
  SetFreq(found_state_, freq + (freq < 196));
  prev_success_ = 1;
  ++run_length_;
  MoveToSuccessor();
}

void Model::MoveToSuccessor() {
  const uint32_t next = Successor(found_state_);
  // A successor below units_start, such as the 0 set by Restart, is no context to move to.
  if (order_drop_ == 0 && next >= arena_->units_start) {
    min_context_ = max_context_ = next;
  } else {
    Learn();
  }
}

// Halves the counts, keeps the states sorted by count, and drops those
// that fall to zero.
void Model::HalveCounts() {
  const uint32_t stats = Stats(min_context_);
  // Brings the found state to the front; those it passes shift back by one in their old order.
  for (uint32_t state = found_state_; state != stats; state -= kStateSize) {
    SwapStates(state, state - kStateSize);
  }
  // Loses each state's old count in turn, leaving the escape's own share of the sum.
  unsigned escape = SummFreq(min_context_) - Freq(stats);
  // Rounds up while order_drop_ is nonzero, so a count of 1 survives; otherwise it becomes 0.
  const unsigned adder = order_drop_ != 0;
  unsigned sum = (Freq(stats) + 4 + adder) >> 1;
  SetFreq(stats, sum);
  uint32_t state = stats;
  for (unsigned left = NumStats(min_context_); left > 0; --left) {
    state += kStateSize;
    unsigned freq = Freq(state);
    escape -= freq;
    freq = (freq + adder) >> 1;
    sum += freq;
    SetFreq(state, freq);
    for (uint32_t s = state; s != stats && freq > Freq(s - kStateSize); s -= kStateSize) {
      SwapStates(s, s - kStateSize);
    }
  }
  // Sorting has gathered the zeros at the end, and the first state's nonzero count stops the walk.
  if (Freq(state) == 0) {
    unsigned zeros = 0;
    do {
      ++zeros;
      state -= kStateSize;
    } while (Freq(state) == 0);
    escape += zeros;
    const unsigned old_count = NumStats(min_context_);
    const unsigned new_count = old_count - zeros;
    SetNumStats(min_context_, new_count);
    // NumStats is one less than the number of states: 4 means five states, hence three units.
    const unsigned old_units = (old_count + 2) >> 1;
    if (new_count == 0) {
      // Rescales the lone count against the escape: 64 with escape 3 gives 130 / 3 = 43, capped to
      // 41.
      unsigned freq = (2 * Freq(stats) + escape - 1) / std::max(escape, 1u);
      SetFlags(min_context_, (Flags(min_context_) & kHighPrevious) + HighSymbolFlag(Symbol(stats)));
      const uint32_t one = OneState(min_context_);
      // The state must be copied into the context before its old block is freed.
      CopyState(one, stats);
      SetFreq(one, freq > kMaxFreq / 3 ? kMaxFreq / 3 : freq);
      found_state_ = one;
      arena_->FreeUnits(stats, old_units);
      return;
    }
    const unsigned new_units = (new_count + 2) >> 1;
    if (old_units != new_units) {
      SetStats(min_context_, arena_->ShrinkBlock(stats, old_units, new_units));
    }
  }
  // Half the escape stays, rounded up: 5 leaves 3.
  SetSummFreq(min_context_, sum + escape - (escape >> 1));
  SetFlags(min_context_, Flags(min_context_) | kRescaled);
  // Read again because shrinking may have replaced the block; callers then go on from
  // found_state_.
  found_state_ = Stats(min_context_);
}

}  // namespace unzip::codecs::ppmd8
