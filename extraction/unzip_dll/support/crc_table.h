#pragma once
// Byte tables of the CRCs our formats use, built at compile time: most
// significant bit first (bzip2) or reflected (ZIP's CRC-32, xz's CRC-64).
#include <array>
#include <cstddef>
#include <cstdint>

namespace unzip {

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

// Tables for slicing by eight: table k advances a byte through k further
// zero bytes, so eight bytes fold in with eight independent look-ups.
template <typename T>
constexpr std::array<std::array<T, 256>, 8> MakeSliceTables(T polynomial, bool reflected) {
  constexpr int kLowByteShift = sizeof(T) * 8 - 8;
  std::array<std::array<T, 256>, 8> tables{};
  tables[0] = MakeCrcTable<T>(polynomial, reflected);
  for (size_t k = 1; k < 8; ++k) {
    for (size_t byte = 0; byte < 256; ++byte) {
      T previous = tables[k - 1][byte];
      tables[k][byte] = reflected ? T(previous >> 8) ^ tables[0][previous & 0xff]
                                  : T(previous << 8) ^ tables[0][previous >> kLowByteShift];
    }
  }
  return tables;
}

// ZIP's CRC-32, the reflected polynomial 0xEDB88320.
inline constexpr uint32_t kZipCrcPolynomial = 0xEDB88320u;
inline constexpr std::array<std::array<uint32_t, 256>, 8> kZipCrcSlices =
    MakeSliceTables<uint32_t>(kZipCrcPolynomial, true);
// One byte at a time, for ZipCrypto's keys.
inline constexpr const std::array<uint32_t, 256>& kZipCrcTable = kZipCrcSlices[0];

}  // namespace unzip
