#pragma once
// Finite State Entropy decoding tables: read from a stream's normalized
// distribution, or built from a predefined one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace unzip::codecs::zstd {

struct FseEntry {
  uint16_t base = 0;  // next state, before the bits read are added
  uint8_t bits = 0;   // bits read for the next state
  uint8_t symbol = 0;
};

constexpr unsigned kMaxFseLog = 9;

struct FseTable {
  unsigned log = 0;
  std::array<FseEntry, size_t{1} << kMaxFseLog> entries{};
};

// Probabilities in symbol order; -1 stands for "less than one".
using Distribution = std::span<const int16_t>;

// False when the distribution does not fill the table exactly.
bool BuildFseTable(Distribution distribution, unsigned log, FseTable& table);

// One symbol everywhere, reading no bits.
void BuildRleTable(uint8_t symbol, FseTable& table);

// Reads a distribution from the front of `in` and builds its table; the
// bytes it used, or nothing when damaged or beyond the limits given.
std::optional<size_t> ReadFseTable(std::span<const uint8_t> in, unsigned max_symbol,
                                   unsigned max_log, FseTable& table);

}  // namespace unzip::codecs::zstd
