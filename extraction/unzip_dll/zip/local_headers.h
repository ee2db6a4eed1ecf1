#pragma once
// The local headers, checked against the central directory before any
// entry is read: where each entry's data start, that they lie inside the
// archive, and that no two entries share bytes.
#include <cstdint>
#include <vector>

#include "environment/input_file.h"
#include "support/error.h"
#include "zip/zip_entry.h"

namespace unzip {

// Sets every entry's data_offset. kFormat when a local header is missing,
// disagrees with its central header, or when data run into the central
// directory (which starts at `directory_start`) or into another entry.
Status CheckLocalHeaders(const InputFile& file, uint64_t directory_start,
                         std::vector<ZipEntry>& entries);

}  // namespace unzip
