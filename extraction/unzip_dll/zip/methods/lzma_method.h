#pragma once
// Method 14: LZMA behind a 4-byte prefix (the encoder's version, then the
// properties' size, 5) and the properties (lc/lp/pb byte, dictionary size).
// General-purpose bit 1 says the stream ends with the end marker;
// otherwise it ends at the entry's size.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeLzmaSource(std::unique_ptr<ByteSource> compressed,
                                           const ZipEntry& entry);

}  // namespace unzip
