/*
 * Finishes the hash and writes each byte as two lowercase digits, high half first.
 */
#include "zip/tests/hex_sha256.h"

namespace unzip::testing {

std::string Sha256::HexDigest() {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : hash_.Finish()) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

}  // namespace unzip::testing
