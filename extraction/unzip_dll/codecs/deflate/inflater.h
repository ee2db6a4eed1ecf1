#pragma once
// The Deflate and Deflate64 decoder: a state machine that stops wherever
// its input or output runs out and resumes there, with a fast loop for the
// stretches where both are plentiful.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/deflate/deflate_alphabets.h"
#include "codecs/deflate/fast_symbols.h"
#include "codecs/deflate/huffman_table.h"

namespace unzip::codecs::inflate {

enum class InflateStatus { kEnded, kNeedInput, kOutputFull, kDamaged };

struct InflateProgress {
  size_t consumed = 0;
  size_t produced = 0;
  InflateStatus status = InflateStatus::kNeedInput;
};

struct BitCursor;
struct OutputCursor;

class Inflater {
 public:
  explicit Inflater(Variant variant);
  // Back to the start of a new stream. The tables are not cleared: each
  // block fills the parts it reads.
  void Reset(Variant variant);

  // Decodes `in` into out[start, end). The bytes before `start` are the
  // output so far, or at least its last window: matches reach into them.
  // Bits read past the stream's end may be counted as consumed.
  InflateProgress Run(std::span<const uint8_t> in, std::span<uint8_t> out, size_t start);

  Variant variant() const { return variant_; }

 private:
  enum class State {
    kBlockHeader,
    kStoredHeader,
    kStoredCopy,
    kTableCounts,
    kPrecodeLengths,
    kCodeLengths,
    kSymbols,
    kDistance,
    kCopy,
    kEnded,
  };
  using Bits = BitCursor;
  using Output = OutputCursor;

  InflateStatus Step(Bits& bits, Output& out);
  InflateStatus BlockHeader(Bits& bits);
  InflateStatus StoredHeader(Bits& bits);
  InflateStatus StoredCopy(Bits& bits, Output& out);
  InflateStatus TableCounts(Bits& bits);
  InflateStatus PrecodeLengths(Bits& bits);
  InflateStatus CodeLengths(Bits& bits);
  bool FastCodeLengths(Bits& bits, uint32_t total);
  InflateStatus BuildCodes();
  InflateStatus SlowSymbol(Bits& bits, Output& out);
  InflateStatus SlowDistance(Bits& bits, Output& out);
  InflateStatus Copy(Output& out);
  InflateStatus FastSymbols(Bits& bits, Output& out);
  InflateStatus TailSymbols(Bits& bits, Output& out);
  InflateStatus FastStopped(const FastResult& result);
  void UseFixedCodes();

  static constexpr int kPrecodeRootBits = 7;

  Variant variant_;
  State state_ = State::kBlockHeader;
  uint64_t bit_buffer_ = 0;
  uint32_t bit_count_ = 0;
  bool final_block_ = false;
  // The tail's fast run read past the input or met damage: the careful
  // path takes over until the next Run.
  bool careful_tail_ = false;
  uint32_t stored_left_ = 0;
  uint32_t length_codes_ = 0;
  uint32_t distance_codes_ = 0;
  uint32_t precode_codes_ = 0;
  uint32_t lengths_read_ = 0;
  uint32_t match_length_ = 0;
  uint32_t match_distance_ = 0;
  std::array<uint8_t, kPrecodeSymbols> precode_lengths_{};
  // Room past the last length for a repeat's whole-chunk stores.
  static constexpr size_t kRepeatSlack = 16;
  std::array<uint8_t, kMaxLitLenCodes + kDistanceSymbols + kRepeatSlack> code_lengths_{};
  // Left uninitialised: a decoder is made per stream.
  std::array<TableEntry, TableCapacity(kPrecodeRootBits, kPrecodeSymbols)> precode_table_;
  std::array<TableEntry, TableCapacity(kLitLenRootBits, kLitLenSymbols)> litlen_storage_;
  std::array<TableEntry, TableCapacity(kDistanceRootBits, kDistanceSymbols)> distance_storage_;
  const TableEntry* litlen_ = nullptr;
  const TableEntry* distance_ = nullptr;
};

}  // namespace unzip::codecs::inflate
