// The model's start, and the halving of a context's counts.
#include "codecs/ppmd/ppmd8_model.h"

#include <algorithm>
#include <cstring>

namespace unzip::codecs::ppmd8 {
namespace {

// Sets the model to its starting state and scales a context's counts down when one grows past
// kMaxFreq. Start keeps the settings and hands over to Restart, which also serves
// RecoverFullArena, so it relies on nothing but max_order_ from before. HalveCounts runs in the
// middle of an update and may move or free the statistics. It therefore leaves found_state_ at the
// symbol's new place, which the caller follows or learns from next.
constexpr uint16_t kInitBinaryEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051};

// Sorts states by count, highest first, keeping the order of equal counts:
// what the encoder's one-step insertion gives, without its quadratic cost
// on a large context that escapes have left unsorted.
void SortByCount(uint8_t* states, unsigned count, unsigned highest) {
  constexpr unsigned kSize = 6;
  if (count <= 24) {
    for (unsigned i = 1; i < count; ++i) {
      const uint8_t freq = states[i * kSize + 1];
      // Equal counts stay put, which keeps the sort stable.
      if (freq <= states[(i - 1) * kSize + 1]) continue;
      uint8_t moved[kSize];
      std::memcpy(moved, states + i * kSize, kSize);
      unsigned j = i;
      do {
        std::memcpy(states + j * kSize, states + (j - 1) * kSize, kSize);
        --j;
      } while (j > 0 && freq > states[(j - 1) * kSize + 1]);
      std::memcpy(states + j * kSize, moved, kSize);
    }
    return;
  }
  // By counting: where each count's run starts, highest count first.
  std::array<uint16_t, 256> start{};
  for (unsigned i = 0; i < count; ++i) ++start[states[i * kSize + 1]];
  unsigned at = 0;
  // Turns tallies into first positions. Counts 3, 1, 3 give start[3] = 0 and start[1] = 2.
  // `highest` must be no less than any count, or a tally would be taken for a position.
  for (unsigned freq = highest + 1; freq-- > 0;) {
    const unsigned run = start[freq];
    start[freq] = static_cast<uint16_t>(at);
    at += run;
  }
  std::array<uint8_t, 256 * kSize> copy;
  std::memcpy(copy.data(), states, count * kSize);
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* state = copy.data() + i * kSize;
    std::memcpy(states + start[state[1]]++ * kSize, state, kSize);
  }
}

}  // namespace

void Model::Start(unsigned order, Restoration restoration) {
  max_order_ = order;
  restoration_ = restoration;
  Restart();
}

void Model::Restart() {
  arena_->Reset();
  // While this is not 0, MoveToSuccessor goes to Learn instead of following a successor.
  order_drop_ = max_order_;
  // Order 8 gives -9, and orders from 12 up give -13. A negative run length selects the 0x20
  // columns in BinaryProbability.
  init_run_length_ = -static_cast<int32_t>(max_order_ < 12 ? max_order_ : 12) - 1;
  run_length_ = init_run_length_;
  prev_success_ = 0;

  // The order-0 context holds every byte once.
  const uint32_t root = arena_->AllocContext();
  const uint32_t stats = arena_->AllocUnits(kSizeClasses - 1);
  min_context_ = max_context_ = root;
  found_state_ = stats;
  SetNumStats(root, 255);
  SetFlags(root, 0);
  // 256 counts of 1, plus 1 for the escape.
  SetSummFreq(root, 257);
  SetStats(root, stats);
  // Suffix 0 ends the chain: an escape from here decodes as kEndMark.
  SetSuffix(root, 0);
  for (unsigned symbol = 0; symbol < 256; ++symbol) {
    uint32_t state = stats + symbol * kStateSize;
    SetSymbol(state, static_cast<uint8_t>(symbol));
    SetFreq(state, 1);
    SetSuccessor(state, 0);
  }

  unsigned i = 0;
  for (unsigned row = 0; row < 25; ++row) {
    while (kTables.count_bucket[i] == row) ++i;
    for (unsigned k = 0; k < 8; ++k) {
      // With i at 1 and k at 0 this is 16384 - 15581 / 2 = 8594, out of 16384.
      auto value = static_cast<uint16_t>((1u << 14) - kInitBinaryEscape[k] / (i + 1));
      for (unsigned column = k; column < kBinaryColumns; column += 8) {
        binary_summ_[row * kBinaryColumns + column] = value;
      }
    }
  }
  i = 0;
  for (unsigned row = 0; row < see_.size(); ++row) {
    while (kTables.count_bucket[i + 3] == row + 3) ++i;
    // The sum is scaled by its shift of 3, so i = 0 stores 40 and EscapeEstimate first reads 5.
    for (See& see : see_[row]) see = See{static_cast<uint16_t>((2 * i + 5) << 3), 3, 7};
  }
  // A shift of 7 keeps DecodeAfterEscape from ever rescaling this one.
  dummy_see_ = See{0, 7, 64};
}

// Halves the counts, keeps the states sorted by count, and drops those
// that fall to zero.
void Model::HalveCounts() {
  const uint32_t stats = Stats(min_context_);
  // The found state goes first; the others keep their order.
  if (found_state_ != stats) {
    uint8_t found[kStateSize];
    std::memcpy(found, base_ + found_state_, kStateSize);
    std::memmove(base_ + stats + kStateSize, base_ + stats, found_state_ - stats);
    std::memcpy(base_ + stats, found, kStateSize);
  }
  const unsigned count = NumStats(min_context_) + 1;
  // Rounds up unless order_drop_ is 0; only then can a count of 1 fall to zero.
  const unsigned adder = order_drop_ != 0;
  // Loses every old count in the loop, which leaves the escape's share.
  unsigned escape = SummFreq(min_context_);
  unsigned sum = 0;
  unsigned highest = 0;
  uint8_t* const first = base_ + stats;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t* state = first + i * kStateSize;
    unsigned freq = state[1];
    escape -= freq;
    freq = (freq + adder + (i == 0 ? 4 : 0)) >> 1;
    sum += freq;
    highest = std::max(highest, freq);
    state[1] = static_cast<uint8_t>(freq);
  }
  SortByCount(first, count, highest);
  // Zeros are now last. The first state got 4 extra, so it is at least 2 and stops the scan.
  uint32_t state = stats + (count - 1) * kStateSize;
  if (Freq(state) == 0) {
    unsigned zeros = 0;
    do {
      ++zeros;
      state -= kStateSize;
    } while (Freq(state) == 0);
    // Each dropped symbol adds 1 to the escape.
    escape += zeros;
    const unsigned old_count = NumStats(min_context_);
    const unsigned new_count = old_count - zeros;
    SetNumStats(min_context_, new_count);
    // Two states fill a unit: 5 symbols (old_count 4) take 3 units, and 3 symbols take 2.
    const unsigned old_units = (old_count + 2) >> 1;
    if (new_count == 0) {
      // Twice the count over the escape, rounded up: 66 and 8 give 17. The cap is 41.
      unsigned freq = (2 * Freq(stats) + escape - 1) / std::max(escape, 1u);
      SetFlags(min_context_, (Flags(min_context_) & kHighPrevious) + HighSymbolFlag(Symbol(stats)));
      const uint32_t one = OneState(min_context_);
      // The lone state overlays the total and the statistics offset, so both must be read before
      // this, and the total must not be set afterwards.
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
  // The escape is halved rounding up: 7 becomes 4.
  SetSummFreq(min_context_, sum + escape - (escape >> 1));
  SetFlags(min_context_, Flags(min_context_) | kRescaled);
  // Read again because shrinking may have moved the block. The found symbol is still first, as the
  // stable sort lets it win ties.
  found_state_ = Stats(min_context_);
}

}  // namespace unzip::codecs::ppmd8
