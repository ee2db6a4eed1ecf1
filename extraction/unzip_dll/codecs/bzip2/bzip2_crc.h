#pragma once
// bzip2's CRC-32: the polynomial of the ZIP format taken most significant
// bit first, over each block's text and then combined over the blocks.
#include <array>
#include <cstdint>
#include <span>

#include "support/crc_table.h"

namespace unzip::codecs {

inline constexpr auto kBzip2CrcTables = MakeSliceTables<uint32_t>(0x04c11db7u, false);

// Continues a register that starts at 0xffffffff and is inverted at the end.
inline uint32_t UpdateBzip2Crc(uint32_t crc, std::span<const uint8_t> bytes) {
  const auto& t = kBzip2CrcTables;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, p += 8) {
    uint32_t head =
        crc ^ (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
    crc = t[7][head >> 24] ^ t[6][(head >> 16) & 0xff] ^ t[5][(head >> 8) & 0xff] ^
          t[4][head & 0xff] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; left > 0; --left, ++p) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p];
  return crc;
}

inline uint32_t CombineBzip2Crc(uint32_t stream, uint32_t block) {
  return ((stream << 1) | (stream >> 31)) ^ block;
}

}  // namespace unzip::codecs
