#pragma once
// Compression methods by id: their names, and a decompressor for the ones
// we read. Anything without a decompressor is a clean per-entry refusal.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

// Wraps the entry's (decrypted) compressed bytes into its data.
using Decompressor = std::unique_ptr<ByteSource> (*)(std::unique_ptr<ByteSource> compressed,
                                                     const ZipEntry& entry);

struct Method {
  uint16_t id;
  std::string_view listing_name;  // "Deflated"
  std::string_view common_name;   // as users know it, for messages
  Decompressor decompressor;      // null: not readable here
};

// Null for an id we do not know at all.
const Method* FindMethod(uint16_t id);

// Deflate and Deflate64: whole entries at once where the entry is small
// enough, else streamed through our inflater in bounded memory.
std::unique_ptr<ByteSource> MakeInflater(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry);

// Both the compressed and the inflated bytes of an entry inflated whole
// are held at once: no larger entry is.
inline constexpr uint64_t kInflatedWholeAtMost = 8u << 20;

// The whole-entry inflater, or null where the entry is too large for
// memory.
std::unique_ptr<ByteSource> MakeWholeInflater(std::unique_ptr<ByteSource>& compressed,
                                              const ZipEntry& entry);

// Inflates the whole of `compressed` into `out` at once where it can be
// mapped; false otherwise, nothing read. A stream that does not inflate to
// exactly out.size() bytes is a size error.
Result<bool> InflateMapped(ByteSource& compressed, std::span<uint8_t> out, uint16_t method,
                           const std::string& name);

// Inflates a whole stream of `method` (8 or 9) from memory into `output`:
// the number of bytes produced, a size error when it does not fit, damage
// otherwise (errors name the entry). InflateOwn always uses our inflater;
// InflateBuffer the fastest at hand for the method.
Result<size_t> InflateBuffer(std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint16_t method, const std::string& name);
Result<size_t> InflateOwn(std::span<const uint8_t> input, std::span<uint8_t> output,
                          uint16_t method, const std::string& name);

// CRC-32 of the ZIP format, continued over `bytes`.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace unzip
