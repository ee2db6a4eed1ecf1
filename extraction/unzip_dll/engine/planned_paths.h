#pragma once
// What the earlier archives of one run put in the destination, so that a
// later archive meets their files and folders as if they already stood
// there, as it would had each archive been extracted in turn.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/path_tree.h"
#include "support/error.h"

namespace unzip {

class PlannedPaths {
 public:
  explicit PlannedPaths(bool case_insensitive) : tree_(case_insensitive) {}

  // Records the folders along `components`; fails if one is a planned file.
  Status AddFolders(const std::string& root, const std::vector<std::string>& components);
  // Fails if a folder is planned where the file goes.
  Status CheckFile(const std::vector<std::string>& components) const;
  // The write planned at `components`, if any.
  std::optional<std::size_t> FileAt(const std::vector<std::string>& components) const;
  void SetFile(const std::vector<std::string>& components, std::size_t write);
  // What the last archive plans, no later one looks up: only checked.
  void StopRecording() { recording_ = false; }

 private:
  struct Use {
    bool folder = false;
    std::optional<std::size_t> write;  // a file's
  };

  std::optional<PathNode> Find(const std::vector<std::string>& components) const;

  bool recording_ = true;
  bool any_file_ = false;
  bool any_folder_ = false;
  PathTree<Use> tree_;
};

}  // namespace unzip
