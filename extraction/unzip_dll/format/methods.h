#pragma once
// Compression methods by id: their names, and a decompressor for the ones
// we read. Anything without a decompressor is a clean per-entry refusal.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "zip_entry.h"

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

// Deflate: whole entries at once where a fast inflater is at hand and the
// entry is small enough, else streamed through zlib in bounded memory.
std::unique_ptr<ByteSource> MakeInflater(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry);

// The whole-entry inflater, or null where none is built in or the entry is
// too large for memory.
std::unique_ptr<ByteSource> MakeWholeInflater(std::unique_ptr<ByteSource>& compressed,
                                              const ZipEntry& entry);

// Inflates the whole of `compressed` into `out` at once where it can be
// mapped and a whole-stream inflater is at hand; false otherwise, nothing
// read. A stream that does not inflate to exactly out.size() bytes is a
// size error.
Result<bool> InflateMapped(ByteSource& compressed, std::span<uint8_t> out, const std::string& name);

// CRC-32 of the ZIP format, continued over `bytes`.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace unzip
