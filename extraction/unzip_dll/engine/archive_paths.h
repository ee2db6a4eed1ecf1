#pragma once
// The archives a path names: itself, or every file of its folder that its
// last component matches when that holds '*' or '?', in name order.
#include <string>
#include <vector>

#include "environment/file_system.h"
#include "support/error.h"

namespace unzip {

Result<std::vector<std::string>> ArchivePaths(FileSystem& fs, const std::string& path);

}  // namespace unzip
