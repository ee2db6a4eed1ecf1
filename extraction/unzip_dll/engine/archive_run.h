#pragma once
// What the steps of one archive's processing share.
#include <vector>

#include "file_system.h"
#include "options.h"
#include "password_keeper.h"
#include "reporter.h"
#include "zip_archive.h"

namespace unzip {

struct ArchiveRun {
  const ExtractOptions& options;
  Reporter& reporter;
  FileSystem& fs;
  PasswordKeeper& passwords;
  const ZipArchive& archive;
};

// Writes the selected entries into the destination, all or nothing.
Status ExtractEntries(ArchiveRun& run, const std::vector<const ZipEntry*>& entries);

}  // namespace unzip
