#pragma once
// All-or-nothing placement of files in a destination. Files are written to
// temporary files beside their final place; Commit moves what they replace
// aside, renames them in, and only then removes what was replaced. A folder
// the run creates is staged whole under a temporary name, its files at
// their places inside, and renamed in at once. Any failure before that
// point puts the destination back as it was, and the journal lets the next
// run do the same after a kill.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "journal.h"

namespace unzip {

class Transaction {
 public:
  // `root` is the destination folder, '/'-separated; it may not exist yet.
  Transaction(FileSystem& fs, std::string root);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // rolls back unless committed; never throws

  // Finishes what a killed run left in the destination. Comes before any
  // planning: that run's files and folders may still be there, and what
  // is planned must be what stands once they are gone.
  Status Recover();
  // Checks the folders of `components` (relative to the root) one by one:
  // each must be missing or a real folder, never a link. Missing ones are
  // created by Begin.
  Status PlanFolder(const std::vector<std::string>& components);
  // What stands now at a relative path (the link itself for a link).
  Result<FileInfo> Inspect(const std::string& relative);
  // Plans a file; its folder must have been planned. Returns its index.
  std::size_t PlanFile(const std::string& relative, bool replaces);

  // Writes the journal and makes the folders (recovering first if not done).
  Status Begin();
  // Where the content of the file planned as `index` is to be written.
  std::string TempPath(std::size_t index) const;
  std::string FinalPath(std::size_t index) const;
  const std::string& root() const { return root_; }

  Status Commit();
  void Rollback();

 private:
  Status MakeRoot();
  void PlanNewFolder(const std::string& relative, const std::string& parent,
                     const std::string& name);
  std::string TempName(const std::string& relative, std::size_t index, StagingKind kind) const;

  FileSystem& fs_;
  std::string root_;
  std::string token_;
  Plan plan_;
  std::unordered_set<std::string> checked_folders_;
  // Folders missing now, by final path: where Begin makes them.
  std::unordered_map<std::string, std::string> staged_folders_;
  std::vector<std::string> folder_order_;   // final paths, parents first
  std::vector<std::string> created_roots_;  // outside the journal's reach
  bool recovered_ = false;
  bool begun_ = false;
  bool journal_written_ = false;
  bool done_ = false;
};

}  // namespace unzip
