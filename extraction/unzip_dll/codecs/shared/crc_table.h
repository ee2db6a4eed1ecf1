#pragma once
// Byte tables of the CRCs our formats use, built at compile time: most
// significant bit first (bzip2) or reflected (xz's CRC-64).
#include <array>
#include <cstdint>

namespace unzip::codecs {

template <typename T>
constexpr std::array<T, 256> MakeCrcTable(T polynomial, bool reflected) {
  constexpr int kTop = sizeof(T) * 8 - 1;
  std::array<T, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    T crc = reflected ? T(byte) : T(T(byte) << (kTop - 7));
    for (int bit = 0; bit < 8; ++bit) {
      if (reflected) {
        crc = (crc >> 1) ^ ((crc & 1) ? polynomial : 0);
      } else {
        crc = T(crc << 1) ^ (((crc >> kTop) & 1) ? polynomial : 0);
      }
    }
    table[byte] = crc;
  }
  return table;
}

}  // namespace unzip::codecs
