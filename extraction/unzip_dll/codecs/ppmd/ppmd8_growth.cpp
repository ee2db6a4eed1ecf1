// Growing the model after a symbol: the contexts from the longest down to
// the one where the symbol was found learn it, and the context that follows
// the symbol is made when it does not exist yet.
#include "codecs/ppmd/ppmd8_model.h"

namespace unzip::codecs::ppmd8 {
// The state of `symbol` in a context with statistics; the model always has
// it there, and the search never leaves the statistics.
inline uint32_t Model::FindState(uint32_t context, uint8_t symbol) const {
  const uint32_t stats = Stats(context);
  const uint8_t* const first = base_ + stats;
  const unsigned last = NumStats(context);
  // Two states a step: half the loop's own tests.
  unsigned i = 0;
  for (; i + 1 < last; i += 2) {
    if (first[i * kStateSize] == symbol) return stats + i * kStateSize;
    if (first[(i + 1) * kStateSize] == symbol) return stats + (i + 1) * kStateSize;
  }
  if (i < last && first[i * kStateSize] != symbol) ++i;
  return stats + i * kStateSize;
}

// A context with statistics counts `symbol` once more, by `step`, unless
// its count is already high.
uint32_t Model::CountAgain(uint32_t context, uint8_t symbol, unsigned step) {
  const uint32_t state = FindState(context, symbol);
  if (Freq(state) < kMaxFreq - 9) {
    SetFreq(state, Freq(state) + step);
    SetSummFreq(context, SummFreq(context) + step);
  }
  return state;
}

// The suffix context counts the symbol too, and moves it up if it now
// outweighs its neighbour.
uint32_t Model::UpdateSuffixState(uint32_t context, uint8_t symbol) {
  if (NumStats(context) == 0) {
    const uint32_t one = OneState(context);
    if (Freq(one) < 32) SetFreq(one, Freq(one) + 1);
    return one;
  }
  uint32_t state = FindState(context, symbol);
  if (state != Stats(context) && Freq(state) >= Freq(state - kStateSize)) {
    SwapStates(state, state - kStateSize);
    state -= kStateSize;
  }
  if (Freq(state) < kMaxFreq - 9) {
    SetFreq(state, Freq(state) + 2);
    SetSummFreq(context, SummFreq(context) + 2);
  }
  return state;
}

// Adds the symbol to a context that lacked it, with a count guessed from
// how the symbol fared where it was found; false when the arena is full.
inline bool Model::AddSymbolTo(uint32_t context, const Learned& learned) {
  const unsigned count = NumStats(context);
  uint32_t sum;
  if (count != 0) {
    if (count == 255) return false;  // cannot lack a symbol
    // Statistics take half a unit per state: an odd count fills them.
    const unsigned units = (count + 1) >> 1;
    const unsigned size_class = SubAllocator::UnitsClass(units);
    if ((count & 1) != 0 && size_class != SubAllocator::UnitsClass(units + 1)) {
      const uint32_t grown = arena_->AllocUnits(size_class + 1);
      if (grown == 0) return false;
      arena_->Copy(grown, Stats(context), units * kUnitSize);
      arena_->FreeBlock(Stats(context), size_class);
      SetStats(context, grown);
    }
    sum = SummFreq(context) + (3 * count + 1 < learned.min_count);
  } else {
    const uint32_t first = arena_->AllocUnits(0);
    if (first == 0) return false;
    const uint32_t one = OneState(context);
    unsigned freq = Freq(one);
    CopyState(first, one);
    SetStats(context, first);
    freq = freq < kMaxFreq / 4 - 1 ? freq * 2 : kMaxFreq - 4;
    SetFreq(first, freq);
    sum = freq + init_escape_ + (learned.min_count > 2);
  }
  const uint32_t state = Stats(context) + (count + 1) * kStateSize;
  uint32_t freq = 2 * (sum + 6) * learned.freq;
  const uint32_t others = learned.other_freq + sum;
  SetSymbol(state, learned.symbol);
  SetNumStats(context, count + 1);
  SetSuccessor(state, learned.successor);
  SetFlags(context, Flags(context) | HighSymbolFlag(learned.symbol));
  if (freq < 6 * others) {
    freq = 1 + (freq > others) + (freq >= 4 * others);
    sum += 4;
  } else {
    freq = 4 + (freq > 9 * others) + (freq > 12 * others) + (freq > 15 * others);
    sum += freq;
  }
  SetSummFreq(context, sum);
  SetFreq(state, freq);
  return true;
}

void Model::Learn() {
  const uint32_t found = found_state_;
  Learned learned{Symbol(found), Freq(found), 0, 0, 0};
  uint32_t min_successor = Successor(found);
  uint32_t suffix_state = 0;
  if (learned.freq < kMaxFreq / 4 && Suffix(min_context_) != 0) {
    suffix_state = UpdateSuffixState(Suffix(min_context_), learned.symbol);
  }
  uint32_t context = max_context_;
  if (order_drop_ == 0 && min_successor != 0) {
    const uint32_t created = MakeSuccessors(true, suffix_state, min_context_);
    SetSuccessor(found, created);
    if (created == 0) return RecoverFullArena(context);
    min_context_ = max_context_ = created;
    return;
  }
  arena_->SetByte(arena_->text++, learned.symbol);
  if (arena_->text >= arena_->units_start) return RecoverFullArena(context);
  learned.successor = arena_->text;
  if (min_successor == 0) {
    min_successor = LeaveMaxOrder(suffix_state, min_context_);
  } else if (min_successor < arena_->units_start) {
    min_successor = MakeSuccessors(false, suffix_state, min_context_);
  }
  if (min_successor == 0) return RecoverFullArena(context);
  if (--order_drop_ == 0) {
    learned.successor = min_successor;
    arena_->text -= max_context_ != min_context_;
  }
  learned.min_count = NumStats(min_context_);
  learned.other_freq = SummFreq(min_context_) - learned.min_count - learned.freq;
  for (; context != min_context_; context = Suffix(context)) {
    if (!AddSymbolTo(context, learned)) return RecoverFullArena(context);
  }
  max_context_ = min_context_ = min_successor;
}

// The count a new one-state context starts its symbol with.
uint8_t Model::NewContextFrequency(uint32_t context, uint8_t symbol) const {
  if (NumStats(context) == 0) return static_cast<uint8_t>(Freq(OneState(context)));
  const uint32_t state = FindState(context, symbol);
  const uint32_t freq = Freq(state) - 1;
  uint32_t others = SummFreq(context) - NumStats(context) - freq;
  if (others == 0) others = 1;  // a consistent model never has it so
  return static_cast<uint8_t>(
      1 + ((2 * freq <= others) ? (5 * freq > others) : ((freq + 2 * others - 3) / others)));
}

// Makes the contexts that follow the found symbol, from the shortest that
// lacks one up to the current order; 0 when the arena is full.
uint32_t Model::MakeSuccessors(bool skip, uint32_t suffix_state, uint32_t context) {
  uint32_t up_branch = Successor(found_state_);
  const uint8_t symbol = Symbol(found_state_);
  std::array<uint32_t, kMaxOrder + 1> pending;
  unsigned count = 0;
  if (!skip) pending[count++] = found_state_;
  while (Suffix(context) != 0) {
    context = Suffix(context);
    uint32_t state;
    if (suffix_state != 0) {
      state = suffix_state;
      suffix_state = 0;
    } else if (NumStats(context) != 0) {
      state = CountAgain(context, symbol, 1);
    } else {
      state = OneState(context);
      SetFreq(state, Freq(state) + (NumStats(Suffix(context)) == 0 && Freq(state) < 24));
    }
    const uint32_t successor = Successor(state);
    if (successor != up_branch) {
      context = successor;
      if (count == 0) return context;
      break;
    }
    if (count == pending.size()) return 0;  // deeper than any order
    pending[count++] = state;
  }
  if (count == 0) return context;
  const uint8_t new_symbol = arena_->Byte(up_branch++);
  const auto flags = static_cast<uint8_t>(HighPreviousFlag(symbol) + HighSymbolFlag(new_symbol));
  const uint8_t new_freq = NewContextFrequency(context, new_symbol);
  do {
    const uint32_t made = arena_->AllocContext();
    if (made == 0) return 0;
    SetFlags(made, flags);
    SetNumStats(made, 0);
    const uint32_t one = OneState(made);
    SetSymbol(one, new_symbol);
    SetFreq(one, new_freq);
    SetSuccessor(one, up_branch);
    SetSuffix(made, context);
    SetSuccessor(pending[--count], made);
    context = made;
  } while (count != 0);
  return context;
}

// Out of the maximal order: the found symbol points into the text, and the
// suffixes that had no successor for it learn the same; returns the context
// that follows, 0 when the arena is full.
uint32_t Model::LeaveMaxOrder(uint32_t suffix_state, uint32_t context) {
  const uint32_t start = context;
  const uint32_t up_branch = arena_->text;
  const uint8_t symbol = Symbol(found_state_);
  SetSuccessor(found_state_, up_branch);
  ++order_drop_;
  uint32_t state;
  for (;;) {
    if (suffix_state != 0) {
      context = Suffix(context);
      state = suffix_state;
      suffix_state = 0;
    } else {
      if (Suffix(context) == 0) return context;
      context = Suffix(context);
      if (NumStats(context) != 0) {
        state = CountAgain(context, symbol, 2);
      } else {
        state = OneState(context);
        SetFreq(state, Freq(state) + (Freq(state) < 32));
      }
    }
    if (Successor(state) != 0) break;
    SetSuccessor(state, up_branch);
    ++order_drop_;
  }
  if (Successor(state) <= up_branch) {
    const uint32_t saved = found_state_;
    found_state_ = state;
    SetSuccessor(state, MakeSuccessors(false, 0, context));
    found_state_ = saved;
  }
  const uint32_t successor = Successor(state);
  if (order_drop_ == 1 && start == max_context_) {
    SetSuccessor(found_state_, successor);
    --arena_->text;
  }
  return successor;
}

}  // namespace unzip::codecs::ppmd8
