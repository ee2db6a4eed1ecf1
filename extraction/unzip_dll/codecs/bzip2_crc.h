#pragma once
// bzip2's CRC-32: the polynomial of the ZIP format taken most significant
// bit first, over each block's text and then combined over the blocks.
#include <array>
#include <cstdint>
#include <span>

namespace unzip::codecs {

namespace bzip2_crc_detail {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) ? 0x04c11db7u : 0);
    table[byte] = crc;
  }
  return table;
}
inline constexpr std::array<uint32_t, 256> kTable = MakeTable();
}  // namespace bzip2_crc_detail

// Continues a register that starts at 0xffffffff and is inverted at the end.
inline uint32_t UpdateBzip2Crc(uint32_t crc, std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) crc = (crc << 8) ^ bzip2_crc_detail::kTable[(crc >> 24) ^ byte];
  return crc;
}

inline uint32_t CombineBzip2Crc(uint32_t stream, uint32_t block) {
  return ((stream << 1) | (stream >> 31)) ^ block;
}

}  // namespace unzip::codecs
