#include "huffman_table.h"

#include <array>
#include <bit>
#include <type_traits>

#include "bit_readers.h"
#include "fse_table.h"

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

// Four symbols of at most 12 bits per refill, in every lane at once while
// each has a whole word and four symbols to go: the lanes' table lookups
// then overlap.
template <size_t kLanes>
StreamEnd DecodeLanes(const HuffmanTable& table, std::array<HuffmanLane, kLanes>& lanes) {
  const unsigned max_bits = table.max_bits;
  for (;;) {
    bool fast = true;
    for (HuffmanLane& lane : lanes)
      fast = fast && lane.out.size() - lane.next >= 4 && lane.bits.RefillFor48();
    if (!fast) break;
    for (int i = 0; i < 4; ++i) {
      for (HuffmanLane& lane : lanes)
        lane.out[lane.next++] = lane.Decode(table, lane.bits.PeekFast(max_bits));
    }
  }
  StreamEnd worst = StreamEnd::kExact;
  for (HuffmanLane& lane : lanes) {
    const StreamEnd end = lane.Finish(table);
    if (end != StreamEnd::kExact) worst = end;
  }
  return worst;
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
    return DecodeLanes(table, lanes);
  };
  return streams.size() == 4 ? run(std::integral_constant<size_t, 4>{})
                             : run(std::integral_constant<size_t, 1>{});
}

}  // namespace unzip::codecs::zstd
