#pragma once
// Method 12: the entry's data is one whole bzip2 stream.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> compressed,
                                            const ZipEntry& entry);

}  // namespace unzip
