#pragma once
// CRC-64 of the xz format (ECMA-182 polynomial, reflected, inverted): the
// check must not slow the decoder down.
#include <cstdint>
#include <span>

namespace unzip::codecs {

// Continues `crc` (0 to start) over `bytes`.
uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes);

}  // namespace unzip::codecs
