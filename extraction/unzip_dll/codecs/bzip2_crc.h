#pragma once
// bzip2's CRC-32: the polynomial of the ZIP format taken most significant
// bit first, over each block's text and then combined over the blocks.
#include <cstdint>
#include <span>

#include "crc_table.h"

namespace unzip::codecs {

inline constexpr auto kBzip2CrcTable = MakeCrcTable<uint32_t>(0x04c11db7u, false);

// Continues a register that starts at 0xffffffff and is inverted at the end.
inline uint32_t UpdateBzip2Crc(uint32_t crc, std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) crc = (crc << 8) ^ kBzip2CrcTable[(crc >> 24) ^ byte];
  return crc;
}

inline uint32_t CombineBzip2Crc(uint32_t stream, uint32_t block) {
  return ((stream << 1) | (stream >> 31)) ^ block;
}

}  // namespace unzip::codecs
