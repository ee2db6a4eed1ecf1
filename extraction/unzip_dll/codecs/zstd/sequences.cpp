/*
 * Turns a sequences section into Sequence records. Decode reads the count and the modes byte, has
 * ReadTable settle one table for each kind of value, then gives the remaining bytes to
 * DecodeStream. A table row holds the value's base and extra bits beside those of the next state,
 * so one lookup serves both. Tables outlive their block, because repeat mode takes the slot's
 * current one again, until ResetFrame drops them. The sequences count as valid only once the
 * stream has proved to end exactly.
 */
#include "codecs/zstd/sequences.h"

#include <algorithm>
#include <array>
#include <utility>

#include "codecs/shared/cpu_paths.h"
#include "codecs/zstd/bit_readers.h"

namespace unzip::codecs::zstd {
namespace {

enum Mode : unsigned { kPredefined = 0, kRle = 1, kDescribed = 2, kRepeat = 3 };

constexpr unsigned kMaxLiteralsCode = 35;
constexpr unsigned kMaxMatchCode = 52;
// Offsets of up to 2^32 - 4: far beyond any window we accept.
constexpr unsigned kMaxOffsetCode = 31;
// As many sequences as a full block's matches of at least 3 bytes make:
// every entry asks the block cache for this same size and gets it back.
constexpr size_t kSequencesAtOnce = (size_t{128} << 10) / 3 + 1;

struct Code {
  uint32_t base;
  uint8_t bits;
};

// Each base is the one before plus the span of its extra bits, so the lengths have no gap or
// overlap: code 24 covers 48 to 63, code 25, with 6 bits, 64 to 127, and code 35 ends at 131071.
constexpr std::array<Code, kMaxLiteralsCode + 1> kLiteralsCodes = {{
    {0, 0},     {1, 0},      {2, 0},      {3, 0},      {4, 0},   {5, 0},     {6, 0},     {7, 0},
    {8, 0},     {9, 0},      {10, 0},     {11, 0},     {12, 0},  {13, 0},    {14, 0},    {15, 0},
    {16, 1},    {18, 1},     {20, 1},     {22, 1},     {24, 2},  {28, 2},    {32, 3},    {40, 3},
    {48, 4},    {64, 6},     {128, 7},    {256, 8},    {512, 9}, {1024, 10}, {2048, 11}, {4096, 12},
    {8192, 13}, {16384, 14}, {32768, 15}, {65536, 16},
}};

// Codes 0 to 31 are the lengths 3 to 34 themselves, without extra bits; kLong goes on from 35
// without a gap, up to 131074.
constexpr std::array<Code, kMaxMatchCode + 1> kMatchCodes = [] {
  std::array<Code, kMaxMatchCode + 1> codes{};
  for (uint32_t i = 0; i < 32; ++i) codes[i] = {i + 3, 0};
  constexpr std::array<Code, 21> kLong = {{
      {35, 1},    {37, 1},    {39, 1},    {41, 1},    {43, 2},     {47, 2},     {51, 3},
      {59, 3},    {67, 4},    {83, 4},    {99, 5},    {131, 7},    {259, 8},    {515, 9},
      {1027, 10}, {2051, 11}, {4099, 12}, {8195, 13}, {16387, 14}, {32771, 15}, {65539, 16},
  }};
  for (size_t i = 0; i < kLong.size(); ++i) codes[32 + i] = kLong[i];
  return codes;
}();

// Rows per code. With -1 counted as one row, these fill the 64 rows of log 6, as the matches do,
// and the offsets fill the 32 rows of log 5; a changed count has to be balanced by another.
constexpr std::array<int16_t, kMaxLiteralsCode + 1> kDefaultLiterals = {
    4, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1,  1,  2,  2,
    2, 2, 2, 2, 2, 2, 2, 3, 2, 1, 1, 1, 1, 1, -1, -1, -1, -1};
constexpr std::array<int16_t, kMaxMatchCode + 1> kDefaultMatches = {
    1, 4, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  1,  1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1};
constexpr std::array<int16_t, 29> kDefaultOffsets = {
    1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1};

// Each state's symbol replaced by the base and extra bits it stands for.
using CodeOf = Code (*)(uint8_t symbol);

Code LiteralsCode(uint8_t symbol) { return kLiteralsCodes[symbol]; }
Code MatchCode(uint8_t symbol) { return kMatchCodes[symbol]; }
// The symbol is also the number of extra bits: symbol 3 with extra bits of 5 gives 8 + 5 = 13,
// which is offset 10. Symbol 31 is the last whose base fits in 32 bits.
Code OffsetCode(uint8_t symbol) { return {uint32_t{1} << symbol, symbol}; }

// code_of indexes its array unchecked, so the symbols must already be within the kind's
// max_symbol. Rows past 2^log keep what an earlier, larger table left there.
void Expand(const FseTable& fse, CodeOf code_of, SequenceTable& table) {
  table.log = fse.log;
  for (size_t row = 0; row < (size_t{1} << fse.log); ++row) {
    const FseEntry& entry = fse.entries[row];
    const Code code = code_of(entry.symbol);
    table.entries[row] = SequenceEntry{code.base, code.bits, entry.bits, entry.base};
  }
}

SequenceTable Predefined(Distribution distribution, unsigned log, CodeOf code_of) {
  FseTable fse;
  BuildFseTable(distribution, log, fse);
  SequenceTable table;
  Expand(fse, code_of, table);
  return table;
}

const SequenceTable& PredefinedLiterals() {
  static const SequenceTable table = Predefined(kDefaultLiterals, 6, LiteralsCode);
  return table;
}

const SequenceTable& PredefinedOffsets() {
  static const SequenceTable table = Predefined(kDefaultOffsets, 5, OffsetCode);
  return table;
}

const SequenceTable& PredefinedMatches() {
  static const SequenceTable table = Predefined(kDefaultMatches, 6, MatchCode);
  return table;
}

// What sets one kind apart in ReadTable. The max_log values are the 9, 9 and 8 state bits in
// DecodeOne's refill budget, so raising one means doing that sum again.
struct KindLimits {
  unsigned max_symbol;
  unsigned max_log;
  const SequenceTable& (*predefined)();
  CodeOf code_of;
};

std::optional<size_t> SequenceCount(std::span<const uint8_t> in, size_t& count) {
  if (in.empty()) return std::nullopt;
  if (in[0] < 128) {
    count = in[0];
    return 1;
  }
  if (in[0] < 255) {
    if (in.size() < 2) return std::nullopt;
    // 0x81 0x02 gives 256 + 2 = 258. The largest here is 126 * 256 + 255 = 32511; the three-byte
    // form starts just above it, at 0x7F00 = 32512.
    count = ((in[0] - size_t{128}) << 8) + in[1];
    return 2;
  }
  if (in.size() < 3) return std::nullopt;
  count = in[1] + (size_t{in[2]} << 8) + 0x7F00;
  return 3;
}

// The three tables' entries and current states.
struct SequenceStates {
  const SequenceEntry* literals_table;
  const SequenceEntry* offsets_table;
  const SequenceEntry* matches_table;
  uint32_t literals = 0;
  uint32_t offsets = 0;
  uint32_t matches = 0;
};

// One sequence's values, then (unless it is the last) the next states.
// Fast: the caller refilled the word, with room below for one more
// refill; at most 7 + 31 + 16 bits are read before the literals' extra
// bits, and when all three values' extra bits come to more than 30, the
// word is refilled before those and the states (at most 9 + 9 + 8 bits),
// so that no more than 63 are read from one load.
template <bool kFast, typename Reader>
NIMBAL_ALWAYS_INLINE void DecodeOne(SequenceStates& states, Reader& bits, Sequence& sequence,
                                    bool last) {
  const SequenceEntry literals = states.literals_table[states.literals];
  const SequenceEntry offsets = states.offsets_table[states.offsets];
  const SequenceEntry matches = states.matches_table[states.matches];
  auto read = [&bits](unsigned count) { return static_cast<uint32_t>(bits.Read(count)); };
  // Nothing separates the fields, so the order of reads is part of the format: extra bits of
  // offset, match and literals, then the states of literals, matches and offsets. DecodeAll reads
  // the first states in another order, offsets before matches.
  const uint32_t offset_value = offsets.value_base + read(offsets.value_bits);
  const uint32_t match = matches.value_base + read(matches.value_bits);
  if constexpr (kFast) {
    if (offsets.value_bits + matches.value_bits + literals.value_bits > 30) bits.Refill();
  }
  const uint32_t literal_count = literals.value_base + read(literals.value_bits);
  sequence = Sequence{literal_count, match, offset_value};
  // No states follow the last sequence; reading them would take bits that are not there and spoil
  // the exact end.
  if (last) return;
  states.literals = literals.next_base + read(literals.state_bits);
  states.matches = matches.next_base + read(matches.state_bits);
  states.offsets = offsets.next_base + read(offsets.state_bits);
}

}  // namespace

// Dropping the pointers is enough: repeat mode then fails until the kind has been given a new
// table.
void SequencesDecoder::ResetFrame() {
  literals_.current = nullptr;
  offsets_.current = nullptr;
  matches_.current = nullptr;
}

// Settles one kind's table for this block and returns the bytes it took from `in`: none for
// predefined and repeat, one for a single symbol, else the description's size. On success
// slot.current is not null, which DecodeStream relies on when it dereferences all three.
std::optional<size_t> SequencesDecoder::ReadTable(Kind kind, unsigned mode,
                                                  std::span<const uint8_t> in) {
  static constexpr KindLimits kLiterals{kMaxLiteralsCode, 9, PredefinedLiterals, LiteralsCode};
  static constexpr KindLimits kOffsets{kMaxOffsetCode, 8, PredefinedOffsets, OffsetCode};
  static constexpr KindLimits kMatches{kMaxMatchCode, 9, PredefinedMatches, MatchCode};
  const KindLimits& limits = kind == Kind::kLiterals  ? kLiterals
                             : kind == Kind::kOffsets ? kOffsets
                                                      : kMatches;
  TableSlot& slot = kind == Kind::kLiterals  ? literals_
                    : kind == Kind::kOffsets ? offsets_
                                             : matches_;
  switch (mode) {
    case kPredefined:
      slot.current = &limits.predefined();
      return 0;
    case kRle:
      if (in.empty() || in[0] > limits.max_symbol) return std::nullopt;
      BuildRleTable(in[0], described_);
      Expand(described_, limits.code_of, slot.own);
      slot.current = &slot.own;
      return 1;
    case kDescribed: {
      auto used = ReadFseTable(in, limits.max_symbol, limits.max_log, described_);
      if (!used) return std::nullopt;
      Expand(described_, limits.code_of, slot.own);
      slot.current = &slot.own;
      return used;
    }
    default:
      // Only repeat comes here, since mode has two bits. The table kept may be a predefined one as
      // well.
      if (slot.current == nullptr) return std::nullopt;
      return 0;
  }
}

bool SequencesDecoder::Decode(std::span<const uint8_t> section) {
  count_ = 0;
  size_t count = 0;
  auto used = SequenceCount(section, count);
  if (!used) return false;
  section = section.subspan(*used);
  // Without sequences there is neither a modes byte nor a stream, so more bytes mean damage.
  if (count == 0) return section.empty();
  // The modes byte's two low bits are reserved; libzstd ignores them, and
  // so do we, to read what it reads.
  if (section.empty()) return false;
  const uint8_t modes = section[0];
  section = section.subspan(1);
  // The tables lie one after another in this order, each starting where the one before ended. A
  // modes byte of 0x90 means described literals, a single offset symbol and predefined matches.
  for (auto [kind, shift] : {std::pair{Kind::kLiterals, 6}, std::pair{Kind::kOffsets, 4},
                             std::pair{Kind::kMatches, 2}}) {
    auto table_size = ReadTable(kind, modes >> shift & 3, section);
    if (!table_size) return false;
    section = section.subspan(*table_size);
  }
  return DecodeStream(section, count);
}

namespace {

struct SequenceTables {
  const SequenceTable& literals;
  const SequenceTable& offsets;
  const SequenceTable& matches;
};

// Decodes `count` sequences, all but the last followed by the states'
// update. The reader is copied in and out so that it can stay in
// registers while sequences are stored.
NIMBAL_ALWAYS_INLINE void DecodeAll(const SequenceTables& tables, BackwardBits& reader,
                                    Sequence* sequences, size_t count) {
  BackwardBits bits = reader;
  SequenceStates states{tables.literals.entries.data(), tables.offsets.entries.data(),
                        tables.matches.entries.data()};
  states.literals = static_cast<uint32_t>(bits.Read(tables.literals.log));
  states.offsets = static_cast<uint32_t>(bits.Read(tables.offsets.log));
  states.matches = static_cast<uint32_t>(bits.Read(tables.matches.log));
  size_t i = 0;
  // Two refills move the word down by at most 13 bytes.
  constexpr size_t kMargin = 14;
  const uint8_t* const start = bits.start();
  if (static_cast<size_t>(bits.word_at() - start) >= kMargin && bits.used() < 64) {
    MarkedBits fast = MarkedBits::From(bits);
    // Leaves the last sequence, which must not read new states, and those too near the stream's
    // start to the loop below, which goes on from the position handed back.
    for (; i + 1 < count && static_cast<size_t>(fast.at - start) >= kMargin; ++i) {
      fast.Refill();
      DecodeOne<true>(states, fast, sequences[i], false);
    }
    fast.Hand(bits);
  }
  for (; i < count; ++i) DecodeOne<false>(states, bits, sequences[i], i + 1 == count);
  reader = bits;
}

void DecodeAllGeneric(const SequenceTables& tables, BackwardBits& bits, Sequence* sequences,
                      size_t count) {
  DecodeAll(tables, bits, sequences, count);
}

#if NIMBAL_BMI2_PATH
// The same body built with BMI2 instructions, which a processor without them cannot run: call it
// only after CpuHasBmi2.
__attribute__((target("bmi2"))) void DecodeAllBmi2(const SequenceTables& tables, BackwardBits& bits,
                                                   Sequence* sequences, size_t count) {
  DecodeAll(tables, bits, sequences, count);
}
#endif

}  // namespace

bool SequencesDecoder::DecodeStream(std::span<const uint8_t> stream, size_t count) {
  BackwardBits bits;
  if (!bits.Start(stream)) return false;
  // A three-byte count can reach 65535 + 32512 = 98047, more than kSequencesAtOnce, hence the
  // larger of the two.
  if (sequences_.size() < count) sequences_.Resize(std::max(count, kSequencesAtOnce));
  count_ = count;
  const SequenceTables tables{*literals_.current, *offsets_.current, *matches_.current};
#if NIMBAL_BMI2_PATH
  if (CpuHasBmi2()) {
    DecodeAllBmi2(tables, bits, sequences_.data(), count);
  } else {
    DecodeAllGeneric(tables, bits, sequences_.data(), count);
  }
#else
  DecodeAllGeneric(tables, bits, sequences_.data(), count);
#endif
  inexact_end_ = !bits.Exhausted();
  return !inexact_end_;
}

}  // namespace unzip::codecs::zstd
