#pragma once
// Method 95: the entry's data is a whole xz stream (or several).
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeXzSource(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry);

}  // namespace unzip
