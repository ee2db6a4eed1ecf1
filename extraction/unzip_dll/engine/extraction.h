#pragma once
// The engine's core: one call of Wiz_SingleEntryUnzip, in C++ terms.
#include "engine/options.h"
#include "engine/reporter.h"
#include "environment/file_system.h"
#include "support/error.h"

namespace unzip {

// Lists, tests or prints every archive that options.archive_path names,
// stopping at the first failure, or extracts them all as one update, all
// or nothing. The failure is also reported.
Status RunExtraction(const ExtractOptions& options, Reporter& reporter, FileSystem& fs);

}  // namespace unzip
