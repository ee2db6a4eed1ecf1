#pragma once
// The PKZIP methods before deflate: shrink (1), reduce (2 to 5, factors 1
// to 4) and implode (6, whose window and tree count are flag bits 1 and
// 2). None marks its end: each stops at the entry's size.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_entry.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeShrinkSource(std::unique_ptr<ByteSource> compressed,
                                             const ZipEntry& entry);
std::unique_ptr<ByteSource> MakeReduceSource(std::unique_ptr<ByteSource> compressed,
                                             const ZipEntry& entry);
std::unique_ptr<ByteSource> MakeImplodeSource(std::unique_ptr<ByteSource> compressed,
                                              const ZipEntry& entry);

}  // namespace unzip
