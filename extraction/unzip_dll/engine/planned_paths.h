#pragma once
// What the earlier archives of one run put in the destination, so that a
// later archive meets their files and folders as if they already stood
// there, as it would had each archive been extracted in turn.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error.h"

namespace unzip {

class PlannedPaths {
 public:
  explicit PlannedPaths(bool case_insensitive) : fold_(case_insensitive) {}

  // Records the folders along `components`; fails if one is a planned file.
  Status AddFolders(const std::string& root, const std::vector<std::string>& components);
  // Fails if a folder is planned where the file goes.
  Status CheckFile(const std::string& relative) const;
  // The write planned at `relative`, if any.
  std::optional<std::size_t> FileAt(const std::string& relative) const;
  void SetFile(const std::string& relative, std::size_t write);
  // What the last archive plans, no later one looks up: only checked.
  void StopRecording() { recording_ = false; }

 private:
  std::string Key(const std::string& relative) const;

  bool fold_;
  bool recording_ = true;
  std::unordered_map<std::string, std::size_t> files_;
  std::unordered_set<std::string> folders_;
};

}  // namespace unzip
