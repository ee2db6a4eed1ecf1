#include "engine/planned_paths.h"

#include "engine/journal.h"

namespace unzip {

std::optional<PathNode> PlannedPaths::Find(const std::vector<std::string>& components) const {
  PathNode node = kTopNode;
  for (const std::string& part : components) {
    std::optional<PathNode> child = tree_.Find(node, part);
    if (!child) return std::nullopt;
    node = *child;
  }
  return node;
}

Status PlannedPaths::AddFolders(const std::string& root,
                                const std::vector<std::string>& components) {
  // With recording over and no file planned, no folder can clash.
  if (!recording_ && !any_file_) return Status::Ok();
  PathNode node = kTopNode;
  for (const std::string& part : components) {
    // Child makes missing nodes; once recording has stopped, Find is used so that the tree no
    // longer grows.
    std::optional<PathNode> child = recording_ ? tree_.Child(node, part) : tree_.Find(node, part);
    if (!child) return Status::Ok();  // nothing planned further down
    node = *child;
    if (tree_[node].write)
      return Error{ErrorKind::kWrite,
                   "Un fichier occupe la place d'un dossier : " + JoinPath(root, tree_.Path(node))};
    if (recording_) {
      tree_[node].folder = true;
      any_folder_ = true;
    }
  }
  return Status::Ok();
}

Status PlannedPaths::CheckFile(const std::vector<std::string>& components) const {
  if (!any_folder_) return Status::Ok();
  std::optional<PathNode> node = Find(components);
  if (!node || !tree_[*node].folder) return Status::Ok();
  std::string relative;
  for (const std::string& part : components) relative += (relative.empty() ? "" : "/") + part;
  return Error{ErrorKind::kWrite, "Un dossier occupe la place du fichier : " + relative};
}

// Also empty when the node exists only as a folder or as a parent of other paths.
std::optional<std::size_t> PlannedPaths::FileAt(const std::vector<std::string>& components) const {
  if (!any_file_) return std::nullopt;
  std::optional<PathNode> node = Find(components);
  if (!node) return std::nullopt;
  return tree_[*node].write;
}

// Parents made here get no folder flag; only AddFolders sets it. A second call for the same path
// replaces the earlier index.
void PlannedPaths::SetFile(const std::vector<std::string>& components, std::size_t write) {
  if (!recording_) return;
  PathNode node = kTopNode;
  for (const std::string& part : components) node = tree_.Child(node, part);
  tree_[node].write = write;
  any_file_ = true;
}

}  // namespace unzip
