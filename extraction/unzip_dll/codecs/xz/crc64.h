#pragma once
// CRC-64 of the xz format (ECMA-182 polynomial, reflected, inverted),
// eight bytes a step: the check must not slow the decoder down.
#include <array>
#include <cstdint>
#include <span>

#include "support/crc_table.h"
#include "support/little_endian.h"

namespace unzip::codecs {

inline constexpr auto kCrc64Tables = MakeSliceTables<uint64_t>(0xc96c5795d7870f42u, true);

// Continues `crc` (0 to start) over `bytes`.
inline uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  const auto& t = kCrc64Tables;
  crc = ~crc;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v = crc ^ LoadLittle64(p);
    crc = t[7][v & 0xff] ^ t[6][(v >> 8) & 0xff] ^ t[5][(v >> 16) & 0xff] ^ t[4][(v >> 24) & 0xff] ^
          t[3][(v >> 32) & 0xff] ^ t[2][(v >> 40) & 0xff] ^ t[1][(v >> 48) & 0xff] ^ t[0][v >> 56];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xff] ^ (crc >> 8);
  return ~crc;
}

}  // namespace unzip::codecs
