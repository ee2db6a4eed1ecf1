#pragma once
// Compression methods by id: their names, and a decompressor for the ones
// we read. Anything without a decompressor is a clean per-entry refusal.
#include <cstdint>
#include <memory>
#include <string_view>

#include "byte_source.h"

namespace unzip {

// Wraps the entry's (decrypted) compressed bytes into its data.
using Decompressor = std::unique_ptr<ByteSource> (*)(std::unique_ptr<ByteSource> compressed);

struct Method {
  uint16_t id;
  std::string_view listing_name;  // "Deflated"
  std::string_view common_name;   // as users know it, for messages
  Decompressor decompressor;      // null: not readable here
};

// Null for an id we do not know at all.
const Method* FindMethod(uint16_t id);

std::unique_ptr<ByteSource> MakeInflater(std::unique_ptr<ByteSource> compressed);

}  // namespace unzip
