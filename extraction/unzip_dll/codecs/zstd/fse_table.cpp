/*
 * Turns symbol distributions into state tables for entropy decoding. ReadFseTable parses a packed
 * distribution and passes it to BuildFseTable, which also accepts a ready-made one. The build
 * first spreads symbols over the rows, then walks the rows in order to derive each one's bit count
 * and base. BuildRleTable skips both steps and fills a single row.
 */
#include "codecs/zstd/fse_table.h"

#include <bit>

#include "codecs/shared/lsb_bit_reader.h"

namespace unzip::codecs::zstd {
namespace {

constexpr unsigned kMinFseLog = 5;
constexpr size_t kMaxSymbols = 256;

// Rows go to symbols in this stride, which visits every row once.
constexpr size_t Stride(size_t size) { return (size >> 1) + (size >> 3) + 3; }

}  // namespace

bool BuildFseTable(Distribution distribution, unsigned log, FseTable& table) {
  const size_t size = size_t{1} << log;
  std::array<uint16_t, kMaxSymbols> next{};
  size_t high = size;  // rows at and above hold "less than one" symbols
  for (size_t symbol = 0; symbol < distribution.size(); ++symbol) {
    if (distribution[symbol] != -1) continue;
    if (high == 0) return false;
    // These symbols take one row each, from the top down. Their share of 1 makes them read a full
    // `log` bits from base 0.
    table.entries[--high].symbol = static_cast<uint8_t>(symbol);
    next[symbol] = 1;
  }
  size_t position = 0;
  for (size_t symbol = 0; symbol < distribution.size(); ++symbol) {
    if (distribution[symbol] <= 0) continue;
    next[symbol] = static_cast<uint16_t>(distribution[symbol]);
    for (int16_t i = 0; i < distribution[symbol]; ++i) {
      table.entries[position].symbol = static_cast<uint8_t>(symbol);
      do {
        position = (position + Stride(size)) & (size - 1);
      } while (position >= high);
    }
  }
  // A walk that fills the free rows exactly ends back at row 0.
  if (position != 0) return false;
  for (size_t row = 0; row < size; ++row) {
    FseEntry& entry = table.entries[row];
    uint32_t share = next[entry.symbol]++;
    if (share == 0) return false;
    // With log 5 and probability 3, the shares are 3, 4 and 5: 4 bits from base 16, 3 bits from 0
    // and 3 bits from 8, which together cover states 0 to 31 once.
    entry.bits = static_cast<uint8_t>(log + 1 - std::bit_width(share));
    entry.base = static_cast<uint16_t>((share << entry.bits) - size);
  }
  table.log = log;
  return true;
}

void BuildRleTable(uint8_t symbol, FseTable& table) {
  table.log = 0;
  table.entries[0] = FseEntry{0, 0, symbol};
}

std::optional<size_t> ReadFseTable(std::span<const uint8_t> in, unsigned max_symbol,
                                   unsigned max_log, FseTable& table) {
  LsbSpanBitReader bits(in);
  const unsigned log = bits.Read(4) + kMinFseLog;
  if (log > max_log) return std::nullopt;
  std::array<int16_t, kMaxSymbols> distribution{};
  int32_t remaining = (1 << log) + 1;  // points left to give, plus one
  int32_t threshold = 1 << log;
  unsigned width = log + 1;
  size_t symbol = 0;
  while (remaining > 1) {
    // Checked before the write below, since a run of zeros may have moved `symbol` far ahead.
    if (symbol > max_symbol) return std::nullopt;
    // Values run from 0 to `remaining`, and the lowest ones take a bit less. At log 5 the start is
    // remaining 33, threshold 32, so 0 to 29 take 5 bits and 30 to 33 take 6.
    const int32_t small_values = 2 * threshold - 1 - remaining;
    int32_t value;
    if (static_cast<int32_t>(bits.Peek(width - 1)) < small_values) {
      value = static_cast<int32_t>(bits.Read(width - 1));
    } else {
      value = static_cast<int32_t>(bits.Read(width));
      if (value >= threshold) value -= small_values;
    }
    const int32_t probability = value - 1;
    // "Less than one" still costs a point, as it fills one row.
    remaining -= probability < 0 ? -probability : probability;
    distribution[symbol++] = static_cast<int16_t>(probability);
    if (probability == 0) {
      uint32_t repeat;
      do {
        repeat = bits.Read(2);
        // The skipped entries are already zero; a repeat of 3 means another count follows.
        symbol += repeat;
      } while (repeat == 3);
    }
    while (remaining < threshold) {
      --width;
      threshold >>= 1;
    }
  }
  if (remaining != 1 || symbol > max_symbol + 1 || bits.overran()) return std::nullopt;
  if (!BuildFseTable(Distribution(distribution.data(), symbol), log, table)) return std::nullopt;
  return bits.bytes_used();
}

}  // namespace unzip::codecs::zstd
