#pragma once
// CRC-32 of ZIP (the reflected polynomial 0xEDB88320), continued over
// `bytes` from a previous value (0 to start).
#include <cstdint>
#include <span>

namespace unzip::codecs {

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace unzip::codecs
