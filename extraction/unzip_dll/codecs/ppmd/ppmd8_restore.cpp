// When the arena is full: undo the half-made update, then either start the
// model afresh or cut it down to what the latest text still uses.
#include "codecs/ppmd/ppmd8_model.h"

namespace unzip::codecs::ppmd8 {

void Model::MakeBinary(uint32_t context, uint32_t state) {
  SetFlags(context, (Flags(context) & kHighPrevious) + HighSymbolFlag(Symbol(state)));
  const uint32_t one = OneState(context);
  const unsigned freq = (Freq(state) + 11) >> 3;
  CopyState(one, state);
  SetFreq(one, freq);
}

// Moves the statistics to a block that fits them and scales the counts
// down by 2^scale (or not at all), keeping the escape's share.
void Model::RefitStats(uint32_t context, unsigned old_units, unsigned scale) {
  const unsigned count = NumStats(context);
  uint32_t state = arena_->ShrinkBlock(Stats(context), old_units, (count + 2) >> 1);
  SetStats(context, state);
  scale |= SummFreq(context) >= (1u << 15);
  unsigned escape = SummFreq(context);
  unsigned sum = 0;
  unsigned high = 0;
  for (unsigned left = count + 1; left > 0; --left, state += kStateSize) {
    unsigned freq = Freq(state);
    escape -= freq;
    freq = (freq + scale) >> scale;
    sum += freq;
    SetFreq(state, freq);
    high |= HighSymbolFlag(Symbol(state));
  }
  SetSummFreq(context, sum + ((escape + scale) >> scale));
  SetFlags(context, (Flags(context) & (kHighPrevious + kRescaled * scale)) + high);
}

uint32_t Model::PruneSuccessor(uint32_t successor, unsigned order) {
  return order < max_order_ ? Prune(successor, order + 1) : 0;
}

uint32_t Model::PruneBinary(uint32_t context, unsigned order) {
  const uint32_t one = OneState(context);
  uint32_t successor = Successor(one);
  if (successor >= arena_->units_start) {
    successor = PruneSuccessor(successor, order);
    SetSuccessor(one, successor);
    if (successor != 0 || order <= 9) return context;
  }
  arena_->FreeUnitToText(context);
  return 0;
}

// Drops the states that lead into the text (below order 1) and the
// contexts left with none; returns the context, or 0 once it is gone.
uint32_t Model::Prune(uint32_t context, unsigned order) {
  if (NumStats(context) == 0) return PruneBinary(context, order);
  int last = static_cast<int>(NumStats(context));
  const unsigned units = (last + 2) >> 1;
  const uint32_t stats = arena_->MoveBlockUp(Stats(context), units);
  SetStats(context, stats);
  for (int i = last; i >= 0; --i) {
    const uint32_t state = stats + static_cast<uint32_t>(i) * kStateSize;
    const uint32_t successor = Successor(state);
    if (successor >= arena_->units_start) {
      SetSuccessor(state, PruneSuccessor(successor, order));
      continue;
    }
    const uint32_t tail = stats + static_cast<uint32_t>(last--) * kStateSize;
    if (order == 0) {
      SwapStates(state, tail);
      SetSuccessor(tail, 0);
    } else if (state != tail) {
      CopyState(state, tail);
    }
  }
  if (order == 0 || last == static_cast<int>(NumStats(context))) return context;
  if (last < 0) {
    arena_->FreeUnits(stats, units);
    arena_->FreeUnitToText(context);
    return 0;
  }
  SetNumStats(context, static_cast<unsigned>(last));
  if (last == 0) {
    MakeBinary(context, stats);
    arena_->FreeUnits(stats, units);
  } else {
    RefitStats(context, units, SummFreq(context) > 16 * static_cast<unsigned>(last));
  }
  return context;
}

void Model::RecoverFullArena(uint32_t failed_context) {
  arena_->text = 0;
  uint32_t context = max_context_;
  // The contexts above the failure got the symbol: take it back.
  for (; context != failed_context && context != 0; context = Suffix(context)) {
    const unsigned count = (NumStats(context) - 1) & 0xFF;
    SetNumStats(context, count);
    if (count == 0) {
      const uint32_t stats = Stats(context);
      MakeBinary(context, stats);
      arena_->FreeUnitToText(stats);
    } else {
      RefitStats(context, (count + 3) >> 1, 0);
    }
  }
  // Those below it escaped: make escapes likelier there.
  for (; context != min_context_ && context != 0; context = Suffix(context)) {
    if (NumStats(context) == 0) {
      const uint32_t one = OneState(context);
      SetFreq(one, (Freq(one) + 1) >> 1);
      continue;
    }
    const unsigned summ = (SummFreq(context) + 4) & 0xFFFF;
    SetSummFreq(context, summ);
    if (summ > 128 + 4 * NumStats(context)) RefitStats(context, (NumStats(context) + 2) >> 1, 1);
  }
  if (restoration_ == Restoration::kRestart || arena_->UsedMemory() < (arena_->size() >> 1)) {
    Restart();
  } else {
    while (Suffix(max_context_) != 0) max_context_ = Suffix(max_context_);
    do {
      Prune(max_context_, 0);
      arena_->GiveFreeUnitsToText();
    } while (arena_->UsedMemory() > 3 * (arena_->size() >> 2));
    arena_->merge_countdown = 0;
    order_drop_ = max_order_;
  }
  min_context_ = max_context_;
}

}  // namespace unzip::codecs::ppmd8
