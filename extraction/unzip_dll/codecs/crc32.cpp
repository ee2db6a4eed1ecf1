/*
 * Continues a running CRC-32 over a span, eight bytes a step through tables built at compile time,
 * then byte by byte for the last zero to seven. The CRC is inverted on entry and again on return,
 * so a call may be given the result of the one before, and 0 starts a new sum.
 */
#include "crc32.h"

#include <array>
#include <cstring>

namespace unzip::codecs {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Slicing by eight: table k gives the CRC of a byte followed by k zeros,
// so eight bytes are folded in per step with eight independent look-ups.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeTables() {
  SliceTables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kPolynomial : 0);
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t previous = tables[k - 1][byte];
      // Appends one more zero byte to the CRC that table k - 1 holds.
      tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xff];
    }
  }
  return tables;
}

constexpr SliceTables kTables = MakeTables();

uint32_t LoadLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  crc = ~crc;
  for (; left >= 8; left -= 8, p += 8) {
    // The running CRC reaches only the first four bytes. Byte 0 has seven bytes after it in the
    // step, hence table 7; byte 7 has none, hence table 0.
    uint32_t low = LoadLittleEndian32(p) ^ crc;
    uint32_t high = LoadLittleEndian32(p + 4);
    crc = kTables[7][low & 0xff] ^ kTables[6][(low >> 8) & 0xff] ^ kTables[5][(low >> 16) & 0xff] ^
          kTables[4][low >> 24] ^ kTables[3][high & 0xff] ^ kTables[2][(high >> 8) & 0xff] ^
          kTables[1][(high >> 16) & 0xff] ^ kTables[0][high >> 24];
  }
  for (; left > 0; --left, ++p) crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xff];
  return ~crc;
}

}  // namespace unzip::codecs
