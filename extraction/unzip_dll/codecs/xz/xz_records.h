#pragma once
// The fixed records of an xz stream and the variable-length integers of
// its headers and index.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/xz/xz_check.h"
#include "support/error.h"

namespace unzip::codecs {

inline constexpr size_t kXzStreamHeaderSize = 12;
inline constexpr size_t kXzFooterSize = 12;

// Reads one multibyte integer byte by byte (at most 9, no needless zero).
class XzVli {
 public:
  // True once the integer is complete; an error for a malformed one.
  Result<bool> Feed(uint8_t byte);
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0;
  unsigned shift_ = 0;
};

struct XzFilterSpec {
  uint64_t id = 0;
  std::vector<uint8_t> properties;
};

struct XzBlockHeader {
  std::optional<uint64_t> compressed_size;
  std::optional<uint64_t> uncompressed_size;
  std::vector<XzFilterSpec> filters;  // as stored: LZMA2 last
};

// The stream flags' check type.
Result<uint8_t> ParseXzStreamHeader(std::span<const uint8_t, kXzStreamHeaderSize> bytes,
                                    Crc32Function crc32);
// `header`: the whole block header, its size byte and CRC-32 included.
Result<XzBlockHeader> ParseXzBlockHeader(std::span<const uint8_t> header, Crc32Function crc32);
// The index size the footer gives, after checking it against the stream.
Result<uint64_t> ParseXzFooter(std::span<const uint8_t, kXzFooterSize> bytes, uint8_t check_type,
                               Crc32Function crc32);

}  // namespace unzip::codecs
