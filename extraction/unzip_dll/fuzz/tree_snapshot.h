#pragma once
// What a folder holds, to compare before and after a run.
#include <filesystem>
#include <map>
#include <string>

namespace unzip::fuzz {

// Relative path -> kind, then content, link target or nothing, and the
// modification time of files. `skip` (a folder inside `root`) is left out
// with all it holds. Links are recorded, never followed.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::filesystem::path& root, const std::filesystem::path& skip);

// Aborts when a link under `root` leads outside it.
void CheckLinksInside(const std::filesystem::path& root);

}  // namespace unzip::fuzz
