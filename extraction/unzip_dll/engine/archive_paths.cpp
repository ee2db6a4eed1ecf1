/*
 * Splits the path at its last separator and, when the last part holds a wildcard, lists the folder
 * and keeps the regular files that match. Any other path comes back alone, without touching the
 * disk.
 */
#include "engine/archive_paths.h"

#include <algorithm>

#include "engine/name_pattern.h"

namespace unzip {

Result<std::vector<std::string>> ArchivePaths(FileSystem& fs, const std::string& path) {
  std::size_t slash = path.find_last_of(fs.Rules().backslash_separates ? "/\\" : "/");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The folder keeps its separator so that folder + name is a path: "in/a*.zip" gives "in/" and
  // "a*.zip".
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!HasWildcard(pattern)) return std::vector<std::string>{path};
  if (HasWildcard(folder))
    return Error{ErrorKind::kArchiveMissing, "Jokers refusés dans le dossier : " + path};
  Result<std::vector<std::string>> names = fs.List(folder.empty() ? "." : folder);
  if (!names) return Error{ErrorKind::kArchiveMissing, "Dossier illisible : " + folder};
  std::vector<std::string> paths;
  for (const std::string& name : *names) {
    if (!MatchPattern(pattern, name, !fs.Rules().case_insensitive)) continue;
    Result<FileInfo> info = fs.Stat(folder + name);
    // A name that cannot be examined is passed over, not reported.
    if (info.ok() && info->kind == FileKind::kFile) paths.push_back(folder + name);
  }
  if (paths.empty())
    return Error{ErrorKind::kArchiveMissing, "Aucune archive ne correspond : " + path};
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace unzip
