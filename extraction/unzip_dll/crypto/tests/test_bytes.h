/*
 * Builds the byte vectors the tests compare, from hex digits, from text or from one repeated byte.
 */
#pragma once
// Byte helpers for the crypto tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace unzip::crypto::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  // Takes digits in pairs and leaves out an odd one at the end: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

inline Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Repeat(uint8_t byte, std::size_t count) { return Bytes(count, byte); }

}  // namespace unzip::crypto::testing
