#include "sequences.h"

#include <array>
#include <utility>

#include "bit_readers.h"

namespace unzip::codecs::zstd {
namespace {

enum Mode : unsigned { kPredefined = 0, kRle = 1, kDescribed = 2, kRepeat = 3 };

constexpr unsigned kMaxLiteralsCode = 35;
constexpr unsigned kMaxMatchCode = 52;
// Offsets of up to 2^32 - 4: far beyond any window we accept.
constexpr unsigned kMaxOffsetCode = 31;

struct Code {
  uint32_t base;
  uint8_t bits;
};

constexpr std::array<Code, kMaxLiteralsCode + 1> kLiteralsCodes = {{
    {0, 0},     {1, 0},      {2, 0},      {3, 0},      {4, 0},   {5, 0},     {6, 0},     {7, 0},
    {8, 0},     {9, 0},      {10, 0},     {11, 0},     {12, 0},  {13, 0},    {14, 0},    {15, 0},
    {16, 1},    {18, 1},     {20, 1},     {22, 1},     {24, 2},  {28, 2},    {32, 3},    {40, 3},
    {48, 4},    {64, 6},     {128, 7},    {256, 8},    {512, 9}, {1024, 10}, {2048, 11}, {4096, 12},
    {8192, 13}, {16384, 14}, {32768, 15}, {65536, 16},
}};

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

constexpr std::array<int16_t, kMaxLiteralsCode + 1> kDefaultLiterals = {
    4, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1,  1,  2,  2,
    2, 2, 2, 2, 2, 2, 2, 3, 2, 1, 1, 1, 1, 1, -1, -1, -1, -1};
constexpr std::array<int16_t, kMaxMatchCode + 1> kDefaultMatches = {
    1, 4, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  1,  1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1};
constexpr std::array<int16_t, 29> kDefaultOffsets = {
    1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1};

FseTable Predefined(Distribution distribution, unsigned log) {
  FseTable table;
  BuildFseTable(distribution, log, table);
  return table;
}

const FseTable& PredefinedLiterals() {
  static const FseTable table = Predefined(kDefaultLiterals, 6);
  return table;
}

const FseTable& PredefinedOffsets() {
  static const FseTable table = Predefined(kDefaultOffsets, 5);
  return table;
}

const FseTable& PredefinedMatches() {
  static const FseTable table = Predefined(kDefaultMatches, 6);
  return table;
}

struct KindLimits {
  unsigned max_symbol;
  unsigned max_log;
  const FseTable& (*predefined)();
};

std::optional<size_t> SequenceCount(std::span<const uint8_t> in, size_t& count) {
  if (in.empty()) return std::nullopt;
  if (in[0] < 128) {
    count = in[0];
    return 1;
  }
  if (in[0] < 255) {
    if (in.size() < 2) return std::nullopt;
    count = ((in[0] - size_t{128}) << 8) + in[1];
    return 2;
  }
  if (in.size() < 3) return std::nullopt;
  count = in[1] + (size_t{in[2]} << 8) + 0x7F00;
  return 3;
}

// Reads a code's extra bits and adds its base.
uint32_t Value(const Code& code, BackwardBits& bits) {
  return code.base + static_cast<uint32_t>(bits.Read(code.bits));
}

uint32_t NextState(const FseEntry& entry, BackwardBits& bits) {
  return entry.base + static_cast<uint32_t>(bits.Read(entry.bits));
}

}  // namespace

void SequencesDecoder::ResetFrame() {
  literals_.current = nullptr;
  offsets_.current = nullptr;
  matches_.current = nullptr;
}

std::optional<size_t> SequencesDecoder::ReadTable(Kind kind, unsigned mode,
                                                  std::span<const uint8_t> in) {
  static constexpr KindLimits kLiterals{kMaxLiteralsCode, 9, PredefinedLiterals};
  static constexpr KindLimits kOffsets{kMaxOffsetCode, 8, PredefinedOffsets};
  static constexpr KindLimits kMatches{kMaxMatchCode, 9, PredefinedMatches};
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
      BuildRleTable(in[0], slot.own);
      slot.current = &slot.own;
      return 1;
    case kDescribed: {
      auto used = ReadFseTable(in, limits.max_symbol, limits.max_log, slot.own);
      if (!used) return std::nullopt;
      slot.current = &slot.own;
      return used;
    }
    default:
      if (slot.current == nullptr) return std::nullopt;
      return 0;
  }
}

bool SequencesDecoder::Decode(std::span<const uint8_t> section) {
  sequences_.clear();
  size_t count = 0;
  auto used = SequenceCount(section, count);
  if (!used) return false;
  section = section.subspan(*used);
  if (count == 0) return section.empty();
  // The modes byte's two low bits are reserved; libzstd ignores them, and
  // so do we, to read what it reads.
  if (section.empty()) return false;
  const uint8_t modes = section[0];
  section = section.subspan(1);
  for (auto [kind, shift] : {std::pair{Kind::kLiterals, 6}, std::pair{Kind::kOffsets, 4},
                             std::pair{Kind::kMatches, 2}}) {
    auto table_size = ReadTable(kind, modes >> shift & 3, section);
    if (!table_size) return false;
    section = section.subspan(*table_size);
  }
  return DecodeStream(section, count);
}

bool SequencesDecoder::DecodeStream(std::span<const uint8_t> stream, size_t count) {
  BackwardBits bits;
  if (!bits.Start(stream)) return false;
  const FseTable& literals_table = *literals_.current;
  const FseTable& offsets_table = *offsets_.current;
  const FseTable& matches_table = *matches_.current;
  uint32_t literals_state = static_cast<uint32_t>(bits.Read(literals_table.log));
  uint32_t offsets_state = static_cast<uint32_t>(bits.Read(offsets_table.log));
  uint32_t matches_state = static_cast<uint32_t>(bits.Read(matches_table.log));
  sequences_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const FseEntry& literals = literals_table.entries[literals_state];
    const FseEntry& offsets = offsets_table.entries[offsets_state];
    const FseEntry& matches = matches_table.entries[matches_state];
    Sequence& sequence = sequences_[i];
    sequence.offset_value =
        (uint32_t{1} << offsets.symbol) + static_cast<uint32_t>(bits.Read(offsets.symbol));
    sequence.match = Value(kMatchCodes[matches.symbol], bits);
    sequence.literals = Value(kLiteralsCodes[literals.symbol], bits);
    if (i + 1 < count) {
      literals_state = NextState(literals, bits);
      matches_state = NextState(matches, bits);
      offsets_state = NextState(offsets, bits);
    }
  }
  inexact_end_ = !bits.Exhausted();
  return !inexact_end_;
}

}  // namespace unzip::codecs::zstd
