// Where zlib is the only inflater: entries are always streamed.
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "methods.h"

namespace unzip {

// Leaves the caller's source in place, so it can still be passed to a streaming inflater.
std::unique_ptr<ByteSource> MakeWholeInflater(std::unique_ptr<ByteSource>&, const ZipEntry&) {
  return nullptr;
}

Result<bool> InflateMapped(ByteSource&, std::span<uint8_t>, const std::string&) { return false; }

// zlib counts in uInt, so a 5 GiB span takes two rounds, chained through `crc`; an empty span
// returns `crc` unchanged.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    auto piece = static_cast<uInt>(std::min<size_t>(bytes.size(), UINT_MAX));
    crc = static_cast<uint32_t>(crc32(crc, bytes.data(), piece));
    bytes = bytes.subspan(piece);
  }
  return crc;
}

}  // namespace unzip
