#pragma once
// The integrity check of an xz stream's blocks: none, CRC-32, CRC-64 or
// SHA-256, computed over each block's output.
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/xz/sha256.h"

namespace unzip::codecs {

// CRC-32 of the ZIP format, from whoever owns it (the reader passes its own).
using Crc32Function = uint32_t (*)(uint32_t crc, std::span<const uint8_t> bytes);

class XzCheck {
 public:
  static constexpr uint8_t kNone = 0x00, kCrc32 = 0x01, kCrc64 = 0x04, kSha256 = 0x0a;

  explicit XzCheck(Crc32Function crc32) : crc32_(crc32) {}

  // The stored size of a check type (reserved ones included).
  static size_t SizeOf(uint8_t type);
  static bool Known(uint8_t type);

  void Start(uint8_t type);
  void Update(std::span<const uint8_t> bytes);
  // Little-endian for the CRCs, as stored.
  std::vector<uint8_t> Finish();

 private:
  Crc32Function crc32_;
  uint8_t type_ = kNone;
  uint32_t crc32_value_ = 0;
  uint64_t crc64_value_ = 0;
  Sha256 sha256_;
};

}  // namespace unzip::codecs
