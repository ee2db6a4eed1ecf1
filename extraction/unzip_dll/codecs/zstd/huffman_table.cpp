#include "codecs/zstd/huffman_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "codecs/shared/cpu_paths.h"
#include "codecs/zstd/bit_readers.h"
#include "codecs/zstd/fse_table.h"

namespace unzip::codecs::zstd {
namespace {

constexpr size_t kMaxWeights = 255;  // the last symbol's weight is implied
constexpr unsigned kMaxWeightLog = 6;

struct Weights {
  std::array<uint8_t, kMaxWeights + 1> values{};
  size_t count = 0;
};

// Two states share one table and take turns; the stream ends when a state
// update would read past its start, and the other state gives the last
// weight.
bool DecodeFseWeights(std::span<const uint8_t> in, Weights& weights) {
  FseTable table;
  auto used = ReadFseTable(in, kMaxHuffmanBits, kMaxWeightLog, table);
  if (!used) return false;
  BackwardBits bits;
  if (!bits.Start(in.subspan(*used))) return false;
  std::array<uint32_t, 2> states{};
  for (uint32_t& state : states) state = static_cast<uint32_t>(bits.Read(table.log));
  if (bits.Overrun()) return false;
  for (size_t turn = 0;; turn ^= 1) {
    if (weights.count + 2 > kMaxWeights) return false;
    const FseEntry& entry = table.entries[states[turn]];
    weights.values[weights.count++] = entry.symbol;
    states[turn] = entry.base + static_cast<uint32_t>(bits.Read(entry.bits));
    if (bits.Overrun()) {
      weights.values[weights.count++] = table.entries[states[turn ^ 1]].symbol;
      return true;
    }
  }
}

std::optional<size_t> ReadWeights(std::span<const uint8_t> in, Weights& weights) {
  if (in.empty()) return std::nullopt;
  const size_t header = in[0];
  if (header < 128) {
    if (header == 0 || in.size() < 1 + header) return std::nullopt;
    if (!DecodeFseWeights(in.subspan(1, header), weights)) return std::nullopt;
    return 1 + header;
  }
  weights.count = header - 127;
  const size_t bytes = (weights.count + 1) / 2;
  if (in.size() < 1 + bytes) return std::nullopt;
  for (size_t i = 0; i < weights.count; ++i) {
    const uint8_t byte = in[1 + i / 2];
    weights.values[i] = i % 2 == 0 ? byte >> 4 : byte & 15;
  }
  return 1 + bytes;
}

// Adds the implied last weight; false when the weights make no prefix code.
bool CompleteWeights(Weights& weights, unsigned& max_bits) {
  uint32_t total = 0;
  for (size_t i = 0; i < weights.count; ++i) {
    if (weights.values[i] > kMaxHuffmanBits) return false;
    if (weights.values[i] > 0) total += uint32_t{1} << (weights.values[i] - 1);
  }
  if (total == 0) return false;
  max_bits = std::bit_width(total);
  if (max_bits > kMaxHuffmanBits) return false;
  const uint32_t rest = (uint32_t{1} << max_bits) - total;
  if (!std::has_single_bit(rest)) return false;
  weights.values[weights.count++] = static_cast<uint8_t>(std::bit_width(rest));
  size_t ones = 0;
  for (size_t i = 0; i < weights.count; ++i) ones += weights.values[i] == 1;
  return ones >= 2 && ones % 2 == 0;
}

}  // namespace

std::optional<size_t> ReadHuffmanTable(std::span<const uint8_t> in, HuffmanTable& table) {
  Weights weights;
  auto used = ReadWeights(in, weights);
  unsigned max_bits = 0;
  if (!used || !CompleteWeights(weights, max_bits)) return std::nullopt;
  // Codes ascend from the lowest weight, so each weight's rows follow the
  // previous weight's in the table.
  size_t row = 0;
  for (unsigned weight = 1; weight <= max_bits; ++weight) {
    const size_t rows = size_t{1} << (weight - 1);
    const auto bits = static_cast<uint8_t>(max_bits + 1 - weight);
    for (size_t symbol = 0; symbol < weights.count; ++symbol) {
      if (weights.values[symbol] != weight) continue;
      for (size_t i = 0; i < rows; ++i) {
        table.entries[row++] = HuffmanEntry{static_cast<uint8_t>(symbol), bits};
      }
    }
  }
  table.max_bits = max_bits;
  return used;
}

namespace {

// One stream's reader and the part of the output it fills.
struct HuffmanLane {
  BackwardBits bits;
  std::span<uint8_t> out;
  size_t next = 0;

  uint8_t Decode(const HuffmanTable& table, uint32_t index) {
    const HuffmanEntry& entry = table.entries[index];
    bits.Skip(entry.bits);
    return entry.symbol;
  }

  // Symbol by symbol, with checks: near the stream's start.
  StreamEnd Finish(const HuffmanTable& table) {
    for (; next < out.size(); ++next) out[next] = Decode(table, bits.Peek(table.max_bits));
    return bits.End();
  }
};

// The fast loop keeps each lane's unread bits at the top of a word and,
// just below them, a set bit whose trailing zeros count the bits read
// since the word was loaded: a refill needs no other count. The word's
// lowest bit gives way to that mark, so at most 63 bits are read from one
// load, and every lane is refilled after each kPerRefill symbols.
template <size_t kLanes, unsigned kPerRefill>
NIMBAL_ALWAYS_INLINE void DecodeLanesFast(const HuffmanTable& table,
                                          std::array<HuffmanLane, kLanes>& lanes) {
  const uint8_t* start[kLanes];
  const uint8_t* at[kLanes];
  uint64_t bits[kLanes];
  uint8_t* out[kLanes];
  uint8_t* end[kLanes];
  for (size_t i = 0; i < kLanes; ++i) {
    BackwardBits& reader = lanes[i].bits;
    // Only a lane begun on a whole word, with at most 8 bits read.
    if (reader.used() > 8) return;
    start[i] = reader.start();
    at[i] = reader.word_at();
    uint64_t word;
    std::memcpy(&word, at[i], sizeof word);
    bits[i] = (word | 1) << reader.used();
    out[i] = lanes[i].out.data() + lanes[i].next;
    end[i] = lanes[i].out.data() + lanes[i].out.size();
  }
  const HuffmanEntry* const entries = table.entries.data();
  const unsigned shift = 64 - table.max_bits;
  for (;;) {
    // Each round reads at most 8 + kPerRefill * max_bits <= 63 bits from
    // a word and moves the word down by at most 7 bytes.
    size_t rounds = SIZE_MAX;
    for (size_t i = 0; i < kLanes; ++i) {
      rounds = std::min(rounds, static_cast<size_t>(at[i] - start[i]) / 7);
      rounds = std::min(rounds, static_cast<size_t>(end[i] - out[i]) / kPerRefill);
    }
    if (rounds == 0) break;
    do {
      for (unsigned k = 0; k < kPerRefill; ++k) {
        for (size_t i = 0; i < kLanes; ++i) {
          const HuffmanEntry entry = entries[bits[i] >> shift];
          bits[i] <<= entry.bits;
          out[i][k] = entry.symbol;
        }
      }
      for (size_t i = 0; i < kLanes; ++i) {
        out[i] += kPerRefill;
        const auto read = static_cast<unsigned>(std::countr_zero(bits[i]));
        at[i] -= read >> 3;
        uint64_t word;
        std::memcpy(&word, at[i], sizeof word);
        bits[i] = (word | 1) << (read & 7);
      }
    } while (--rounds > 0);
  }
  for (size_t i = 0; i < kLanes; ++i) {
    lanes[i].bits.Resume(start[i], at[i], static_cast<unsigned>(std::countr_zero(bits[i])));
    lanes[i].next = static_cast<size_t>(out[i] - lanes[i].out.data());
  }
}

template <size_t kLanes>
NIMBAL_ALWAYS_INLINE StreamEnd DecodeLanes(const HuffmanTable& table,
                                           std::array<HuffmanLane, kLanes>& lanes) {
  // Codes of up to 11 bits, as Zstandard's encoder makes them: five
  // symbols a refill; twelve: four.
  if (table.max_bits <= 11) {
    DecodeLanesFast<kLanes, 5>(table, lanes);
  } else {
    DecodeLanesFast<kLanes, 4>(table, lanes);
  }
  StreamEnd worst = StreamEnd::kExact;
  for (HuffmanLane& lane : lanes) {
    const StreamEnd end = lane.Finish(table);
    if (end != StreamEnd::kExact) worst = end;
  }
  return worst;
}

template <size_t kLanes>
StreamEnd DecodeLanesGeneric(const HuffmanTable& table, std::array<HuffmanLane, kLanes>& lanes) {
  return DecodeLanes(table, lanes);
}

#if NIMBAL_BMI2_PATH
template <size_t kLanes>
__attribute__((target("bmi2"))) StreamEnd DecodeLanesBmi2(const HuffmanTable& table,
                                                          std::array<HuffmanLane, kLanes>& lanes) {
  return DecodeLanes(table, lanes);
}
#endif

template <size_t kLanes>
StreamEnd DecodeAllLanes(const HuffmanTable& table, std::array<HuffmanLane, kLanes>& lanes) {
#if NIMBAL_BMI2_PATH
  if (CpuHasBmi2()) return DecodeLanesBmi2(table, lanes);
#endif
  return DecodeLanesGeneric(table, lanes);
}

}  // namespace

StreamEnd DecodeHuffmanStreams(const HuffmanTable& table,
                               std::span<const std::span<const uint8_t>> streams,
                               std::span<const std::span<uint8_t>> outs) {
  auto run = [&]<size_t kLanes>(std::integral_constant<size_t, kLanes>) {
    std::array<HuffmanLane, kLanes> lanes;
    for (size_t i = 0; i < kLanes; ++i) {
      if (!lanes[i].bits.Start(streams[i])) return StreamEnd::kNoEndMark;
      lanes[i].out = outs[i];
    }
    return DecodeAllLanes(table, lanes);
  };
  return streams.size() == 4 ? run(std::integral_constant<size_t, 4>{})
                             : run(std::integral_constant<size_t, 1>{});
}

}  // namespace unzip::codecs::zstd
