#pragma once
// What the steps of one archive's processing share.
#include <vector>

#include "engine/options.h"
#include "engine/password_keeper.h"
#include "engine/reporter.h"
#include "environment/file_system.h"
#include "zip/zip_archive.h"

namespace unzip {

struct ArchiveRun {
  const ExtractOptions& options;
  Reporter& reporter;
  FileSystem& fs;
  PasswordKeeper& passwords;
  const ZipArchive& archive;
};

struct SelectedEntries {
  ArchiveRun run;
  std::vector<const ZipEntry*> entries;
};

// Writes the selected entries of every archive into the destination as one
// update, all or nothing. Archives are taken in order: a later one's file
// meets an earlier one's as if that were already extracted.
Status ExtractEntries(std::vector<SelectedEntries>& archives);

}  // namespace unzip
