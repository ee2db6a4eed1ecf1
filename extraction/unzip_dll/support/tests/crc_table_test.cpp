/*
 * Compares the sliced CRC tables with a reference that uses no table and shifts one bit at a time.
 * The helper builds the eight tables and checks five bytes in each, passing the table's number as
 * the count of zero bytes.
 */
#include "support/crc_table.h"

#include <gtest/gtest.h>

namespace unzip {
namespace {

// The register after `byte` and then `zeros` zero bytes, one bit at a time.
template <typename T>
T Bitwise(T polynomial, bool reflected, uint8_t byte, int zeros) {
  constexpr int kTop = sizeof(T) * 8 - 1;
  T crc = 0;
  // Runs once more than `zeros`: the first round takes the byte itself, so table 0 gets one round.
  for (int at = 0; at <= zeros; ++at) {
    const uint8_t in = at == 0 ? byte : 0;
    // Unreflected, the byte enters at the top: shifted by 24 in a 32-bit register.
    crc ^= reflected ? T(in) : T(T(in) << (kTop - 7));
    for (int bit = 0; bit < 8; ++bit) {
      crc = reflected ? T((crc >> 1) ^ ((crc & 1) ? polynomial : 0))
                      : T(T(crc << 1) ^ (((crc >> kTop) & 1) ? polynomial : 0));
    }
  }
  return crc;
}

template <typename T>
void ExpectSlicesMatchBitwise(T polynomial, bool reflected) {
  const auto tables = MakeSliceTables<T>(polynomial, reflected);
  for (int k = 0; k < 8; ++k) {
    for (int byte : {0x00, 0x01, 0x80, 0xa5, 0xff}) {
      ASSERT_EQ(tables[k][byte], Bitwise<T>(polynomial, reflected, uint8_t(byte), k))
          << reflected << " table " << k << " byte " << byte;
    }
  }
}

TEST(CrcTableTest, SliceTablesAdvanceAByteThroughZeros) {
  ExpectSlicesMatchBitwise<uint32_t>(kZipCrcPolynomial, true);
  ExpectSlicesMatchBitwise<uint32_t>(0x04c11db7u, false);  // bzip2's order
  ExpectSlicesMatchBitwise<uint64_t>(0xc96c5795d7870f42u, true);
  EXPECT_EQ(&kZipCrcTable, &kZipCrcSlices[0]);
  EXPECT_EQ(kZipCrcTable[1], 0x77073096u);  // the table every ZIP reader prints
}

}  // namespace
}  // namespace unzip
