#pragma once
// CRC-64 of the xz format (ECMA-182 polynomial, reflected, inverted),
// eight bytes a step: the check must not slow the decoder down.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/shared/crc_table.h"

namespace unzip::codecs {

namespace crc64_detail {
// kTables[k][b]: byte b followed by k zero bytes.
constexpr std::array<std::array<uint64_t, 256>, 8> MakeTables() {
  std::array<std::array<uint64_t, 256>, 8> tables{};
  tables[0] = MakeCrcTable<uint64_t>(0xc96c5795d7870f42u, true);
  for (size_t k = 1; k < 8; ++k) {
    for (size_t b = 0; b < 256; ++b) {
      uint64_t previous = tables[k - 1][b];
      tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xff];
    }
  }
  return tables;
}
inline constexpr auto kTables = MakeTables();
}  // namespace crc64_detail

// Continues `crc` (0 to start) over `bytes`.
inline uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  const auto& t = crc64_detail::kTables;
  crc = ~crc;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v = crc;
    for (int i = 0; i < 8; ++i) v ^= uint64_t{p[i]} << (8 * i);
    crc = t[7][v & 0xff] ^ t[6][(v >> 8) & 0xff] ^ t[5][(v >> 16) & 0xff] ^ t[4][(v >> 24) & 0xff] ^
          t[3][(v >> 32) & 0xff] ^ t[2][(v >> 40) & 0xff] ^ t[1][(v >> 48) & 0xff] ^ t[0][v >> 56];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xff] ^ (crc >> 8);
  return ~crc;
}

}  // namespace unzip::codecs
