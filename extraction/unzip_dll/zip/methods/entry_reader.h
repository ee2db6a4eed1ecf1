#pragma once
// The checks at the top of every entry's stream: never more than the
// declared size, and at the end the size and CRC-32.
#include <memory>

#include "zip/methods/byte_source.h"
#include "zip/zip_archive.h"

namespace unzip {

std::unique_ptr<EntryReader> MakeCheckedReader(std::unique_ptr<ByteSource> data,
                                               const ZipEntry& entry);

}  // namespace unzip
