#pragma once
// The central directory, read in one pass into decoded entries.
#include <vector>

#include "environment/input_file.h"
#include "support/error.h"
#include "zip/end_record.h"
#include "zip/zip_entry.h"

namespace unzip {

// Every entry with its name decoded and its offsets made absolute; the
// local headers are not read here. kFormat when a header is malformed or
// the directory holds fewer headers than announced.
Result<std::vector<ZipEntry>> ReadCentralDirectory(const InputFile& file,
                                                   const DirectoryLocation& where);

}  // namespace unzip
