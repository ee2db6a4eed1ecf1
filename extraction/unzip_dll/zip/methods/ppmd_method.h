#pragma once
// Method 98: PPMd variant I behind a 2-byte header (order, model memory,
// restoration), decoding to the entry's size, then the end mark.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakePpmdSource(std::unique_ptr<ByteSource> compressed,
                                           const ZipEntry& entry);

}  // namespace unzip
