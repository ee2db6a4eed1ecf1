#pragma once
// Zstandard entries (method 93, and 20 from older writers): the entry's
// data is one or more frames, with no framing of the ZIP format's own.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeZstdDecompressor(std::unique_ptr<ByteSource> compressed,
                                                 const ZipEntry& entry);

}  // namespace unzip
