#include "planned_paths.h"

#include "journal.h"
#include "name_pattern.h"

namespace unzip {

std::string PlannedPaths::Key(const std::string& relative) const {
  return fold_ ? FoldCase(relative) : relative;
}

Status PlannedPaths::AddFolders(const std::string& root,
                                const std::vector<std::string>& components) {
  std::string relative;
  for (const std::string& part : components) {
    relative = relative.empty() ? part : relative + "/" + part;
    if (!recording_ && files_.empty()) continue;
    std::string key = Key(relative);
    if (files_.count(key))
      return Error{ErrorKind::kWrite,
                   "Un fichier occupe la place d'un dossier : " + JoinPath(root, relative)};
    if (recording_) folders_.insert(std::move(key));
  }
  return Status::Ok();
}

Status PlannedPaths::CheckFile(const std::string& relative) const {
  if (folders_.empty() || !folders_.count(Key(relative))) return Status::Ok();
  return Error{ErrorKind::kWrite, "Un dossier occupe la place du fichier : " + relative};
}

std::optional<std::size_t> PlannedPaths::FileAt(const std::string& relative) const {
  if (files_.empty()) return std::nullopt;
  auto it = files_.find(Key(relative));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void PlannedPaths::SetFile(const std::string& relative, std::size_t write) {
  if (recording_) files_[Key(relative)] = write;
}

}  // namespace unzip
