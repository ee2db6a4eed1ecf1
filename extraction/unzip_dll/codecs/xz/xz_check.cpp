/*
 * Computes the check chosen by type over a block's output. Start must precede each block, since it
 * clears all three running values; Update feeds the chosen one, and Finish returns its bytes in
 * stored order.
 */
#include "codecs/xz/xz_check.h"

#include "codecs/xz/crc64.h"

namespace unzip::codecs {

size_t XzCheck::SizeOf(uint8_t type) {
  if (type == 0) return 0;
  // Types go in threes, each group doubling the size: 1 to 3 take 4 bytes, 4 to 6 take 8, 10 to 12
  // take 32.
  return size_t{4} << ((type - 1) / 3);
}

bool XzCheck::Known(uint8_t type) {
  return type == kNone || type == kCrc32 || type == kCrc64 || type == kSha256;
}

void XzCheck::Start(uint8_t type) {
  type_ = type;
  crc32_value_ = 0;
  crc64_value_ = 0;
  sha256_ = Sha256();
}

void XzCheck::Update(std::span<const uint8_t> bytes) {
  switch (type_) {
    case kCrc32:
      crc32_value_ = crc32_(crc32_value_, bytes);
      break;
    case kCrc64:
      crc64_value_ = UpdateCrc64(crc64_value_, bytes);
      break;
    case kSha256:
      sha256_.Update(bytes);
      break;
    default:
      break;
  }
}

// Returns nothing for kNone and for types Known refuses.
std::vector<uint8_t> XzCheck::Finish() {
  std::vector<uint8_t> stored;
  if (type_ == kCrc32 || type_ == kCrc64) {
    uint64_t value = type_ == kCrc32 ? crc32_value_ : crc64_value_;
    for (size_t i = 0; i < SizeOf(type_); ++i)
      stored.push_back(static_cast<uint8_t>(value >> (8 * i)));
  } else if (type_ == kSha256) {
    auto digest = sha256_.Finish();
    stored.assign(digest.begin(), digest.end());
  }
  return stored;
}

}  // namespace unzip::codecs
