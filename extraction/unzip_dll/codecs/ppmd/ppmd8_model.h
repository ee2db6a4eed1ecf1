#pragma once
// The context model of PPMd variant I (revision 1): contexts of up to
// `order` preceding bytes, each with the symbols seen after it and their
// counts, escapes to shorter contexts scored by secondary estimation, and,
// when the arena fills, a restart or a cut-off of the model. The decoder
// must grow and shrink it exactly as the encoder did.
#include <array>
#include <cstdint>
#include <memory>

#include "codecs/ppmd/ppmd8_allocator.h"
#include "codecs/ppmd/ppmd8_range_decoder.h"

namespace unzip::codecs::ppmd8 {

enum class Restoration { kRestart = 0, kCutOff = 1 };

constexpr unsigned kMinOrder = 2;
constexpr unsigned kMaxOrder = 16;

// DecodeSymbol's answers besides a byte.
constexpr int kEndMark = -1;
constexpr int kDamaged = -2;

class Model {
 public:
  explicit Model(std::unique_ptr<SubAllocator> memory)
      : arena_(std::move(memory)), base_(arena_->memory()) {}

  void Start(unsigned order, Restoration restoration);
  // A byte, kEndMark, or kDamaged when the code falls outside every symbol.
  int DecodeSymbol(RangeDecoder& rc);

 private:
  // Secondary estimation of an escape's probability.
  struct See {
    uint16_t sum = 0;
    uint8_t shift = 0;
    uint8_t count = 0;
  };

  // Decoding. A symbol's mask is all ones, or 0 once a longer context ruled
  // it out: masking a count is then a single AND.
  int DecodeFromStats(RangeDecoder& rc);
  int DecodeBinary(RangeDecoder& rc);
  int DecodeAfterEscape(RangeDecoder& rc);
  uint16_t& BinaryProbability();
  See& EscapeEstimate(unsigned masked_count, uint32_t& escape_frequency);
  // Masks the symbols of the context, and only them when `first`.
  void MaskAll(uint32_t context, bool first);

  // Updates after a symbol. A count above kMaxFreq halves the context's.
  static constexpr unsigned kMaxFreq = 124;
  void UpdateFirst();
  void UpdateOther();
  void UpdateAfterEscape();
  void UpdateBinary();
  void MoveToSuccessor();
  void HalveCounts();
  void Learn();
  // The symbol just coded, as the contexts between the longest and the
  // one it was found in learn it.
  struct Learned {
    uint8_t symbol;
    unsigned freq;        // its count where it was found
    uint32_t successor;   // where the new states lead
    unsigned min_count;   // symbol count - 1 of the context it was found in
    unsigned other_freq;  // that context's total besides it and its escape
  };
  uint32_t FindState(uint32_t context, uint8_t symbol) const;
  uint32_t CountAgain(uint32_t context, uint8_t symbol, unsigned step);
  uint32_t UpdateSuffixState(uint32_t context, uint8_t symbol);
  uint32_t MakeSuccessors(bool skip, uint32_t suffix_state, uint32_t context);
  uint32_t LeaveMaxOrder(uint32_t suffix_state, uint32_t context);
  bool AddSymbolTo(uint32_t context, const Learned& learned);
  uint8_t NewContextFrequency(uint32_t context, uint8_t symbol) const;

  // When the arena is full.
  void Restart();
  void RecoverFullArena(uint32_t failed_context);
  void RefitStats(uint32_t context, unsigned old_units, unsigned scale);
  uint32_t Prune(uint32_t context, unsigned order);
  uint32_t PruneBinary(uint32_t context, unsigned order);
  uint32_t PruneSuccessor(uint32_t successor, unsigned order);
  void MakeBinary(uint32_t context, uint32_t state);

  // Fields of a context (12 bytes): symbol count - 1, flags, then either the
  // frequency total and the statistics, or the only state; the suffix.
  unsigned NumStats(uint32_t c) const { return base_[c]; }
  void SetNumStats(uint32_t c, unsigned n) { base_[c] = static_cast<uint8_t>(n); }
  unsigned Flags(uint32_t c) const { return base_[c + 1]; }
  void SetFlags(uint32_t c, unsigned f) { base_[c + 1] = static_cast<uint8_t>(f); }
  unsigned SummFreq(uint32_t c) const { return Load<uint16_t>(base_ + c + 2); }
  void SetSummFreq(uint32_t c, unsigned f) { Store(base_ + c + 2, static_cast<uint16_t>(f)); }
  uint32_t Stats(uint32_t c) const { return Load<uint32_t>(base_ + c + 4); }
  void SetStats(uint32_t c, uint32_t s) { Store(base_ + c + 4, s); }
  uint32_t Suffix(uint32_t c) const { return Load<uint32_t>(base_ + c + 8); }
  void SetSuffix(uint32_t c, uint32_t s) { Store(base_ + c + 8, s); }
  static uint32_t OneState(uint32_t c) { return c + 2; }

  // Fields of a state (6 bytes): symbol, frequency, successor.
  static constexpr uint32_t kStateSize = 6;
  uint8_t Symbol(uint32_t s) const { return base_[s]; }
  void SetSymbol(uint32_t s, uint8_t v) { base_[s] = v; }
  unsigned Freq(uint32_t s) const { return base_[s + 1]; }
  void SetFreq(uint32_t s, unsigned f) { base_[s + 1] = static_cast<uint8_t>(f); }
  uint32_t Successor(uint32_t s) const { return Load<uint32_t>(base_ + s + 2); }
  void SetSuccessor(uint32_t s, uint32_t v) { Store(base_ + s + 2, v); }
  void CopyState(uint32_t to, uint32_t from) { arena_->Copy(to, from, kStateSize); }
  void SwapStates(uint32_t a, uint32_t b) { arena_->Swap(a, b, kStateSize); }

  // Context flags: rescaled, a symbol of 0x40 or more is in the statistics,
  // the symbol that led here was one.
  static constexpr unsigned kRescaled = 0x04;
  static constexpr unsigned kHighSymbol = 0x08;
  static constexpr unsigned kHighPrevious = 0x10;
  static unsigned HighSymbolFlag(unsigned symbol) { return symbol >= 0x40 ? kHighSymbol : 0; }
  static unsigned HighPreviousFlag(unsigned symbol) { return symbol >= 0x40 ? kHighPrevious : 0; }

  std::unique_ptr<SubAllocator> arena_;
  uint8_t* const base_;  // the arena's bytes, at hand
  uint32_t min_context_ = 0;
  uint32_t max_context_ = 0;
  uint32_t found_state_ = 0;
  unsigned order_drop_ = 0;
  unsigned init_escape_ = 0;
  unsigned prev_success_ = 0;
  unsigned max_order_ = kMinOrder;
  Restoration restoration_ = Restoration::kRestart;
  int32_t run_length_ = 0;
  int32_t init_run_length_ = 0;
  std::array<uint8_t, 256> masks_;
  std::array<std::array<See, 32>, 24> see_{};
  See dummy_see_;
  // Probabilities of a binary context's symbol, 25 rows of 64, flat: an
  // index past a row's end reads the next row, as the encoder's does.
  static constexpr unsigned kBinaryColumns = 64;
  std::array<uint16_t, 26 * kBinaryColumns> binary_summ_{};
};

}  // namespace unzip::codecs::ppmd8
