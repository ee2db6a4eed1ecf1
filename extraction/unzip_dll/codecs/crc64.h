#pragma once
// CRC-64 of the xz format (ECMA-182 polynomial, reflected, inverted).
#include <cstdint>
#include <span>

#include "crc_table.h"

namespace unzip::codecs {

inline constexpr auto kCrc64Table = MakeCrcTable<uint64_t>(0xc96c5795d7870f42u, true);

// Continues `crc` (0 to start) over `bytes`.
inline uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  crc = ~crc;
  for (uint8_t byte : bytes) crc = kCrc64Table[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return ~crc;
}

}  // namespace unzip::codecs
