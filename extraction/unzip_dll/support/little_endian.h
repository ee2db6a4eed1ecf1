#pragma once
// Little-endian integers read from bytes, whatever the host's order. The
// compilers we use turn the fixed widths into one load.
#include <cstddef>
#include <cstdint>
#include <span>

namespace unzip {

// The bytes as one number, the first byte lowest; at most eight.
constexpr uint64_t LoadLittle(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

constexpr uint16_t LoadLittle16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t LoadLittle24(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

constexpr uint32_t LoadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint64_t LoadLittle64(const uint8_t* p) {
  return uint64_t{LoadLittle32(p)} | uint64_t{LoadLittle32(p + 4)} << 32;
}

}  // namespace unzip
