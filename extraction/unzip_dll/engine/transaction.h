#pragma once
// All-or-nothing placement of files in a destination. Files are written to
// temporary files beside their final place; Commit moves what they replace
// aside, renames them in, and only then removes what was replaced. A folder
// the run creates is staged whole under a temporary name, its files at
// their places inside, and renamed in at once. Any failure before that
// point puts the destination back as it was, and the journal lets the next
// run do the same after a kill.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "engine/path_tree.h"
#include "environment/file_system.h"
#include "support/error.h"

namespace unzip {

class Transaction {
 public:
  // `root` is the destination folder, '/'-separated; it may not exist yet.
  // Where `fs` ignores case, folders whose names differ only in case are one.
  Transaction(FileSystem& fs, std::string root);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // rolls back unless committed; never throws

  // Finishes what a killed run left in the destination. Comes before any
  // planning: that run's files and folders may still be there, and what
  // is planned must be what stands once they are gone.
  Status Recover();
  // The phase of the killed run Recover finished, if there was one.
  const std::optional<JournalPhase>& recovered_phase() const { return recovered_phase_; }
  // Checks the folders of `components` (relative to the root) one by one:
  // each must be missing or a real folder, never a link. Missing ones are
  // created by Begin. Returns the last folder, kTopNode for none.
  Result<PathNode> PlanFolder(const std::vector<std::string>& components);
  // What stands now at `relative`, a path in the planned `folder` (the
  // link itself for a link).
  Result<FileInfo> Inspect(PathNode folder, const std::string& relative);
  // Plans a file at `relative` in the planned `folder`. Returns its index;
  // fails when its path is longer than the system takes.
  Result<std::size_t> PlanFile(PathNode folder, const std::string& relative, bool replaces);

  // Writes the journal and makes the folders (recovering first if not done).
  Status Begin();
  // Where the content of the file planned as `index` is to be written.
  std::string TempPath(std::size_t index) const;
  std::string FinalPath(std::size_t index) const;
  const std::string& root() const { return root_; }

  Status Commit();
  void Rollback();

 private:
  enum class FolderState : uint8_t { kUnchecked, kStanding, kNew };
  struct Folder {
    FolderState state = FolderState::kUnchecked;
    uint32_t tree = 0;      // a new folder's staging tree, in plan_.trees
    uint32_t depth = 0;     // below the tree's top folder
    std::size_t units = 0;  // of its path from the root, as the system counts
  };

  Status MakeRoot();
  Status MakeTrees();
  Status CheckFolder(PathNode node);
  bool Fits(std::size_t units) const;
  Error TooLong(const std::string& relative) const;
  void PlanNewFolder(PathNode node);
  std::string TempName(const std::string& relative, std::size_t index, StagingKind kind) const;
  // Where a new folder is staged, relative to the root.
  std::string StagedPath(PathNode node) const;
  // Where a deep new folder is first made: in its tree's top folder.
  std::string ShallowPath(PathNode node) const;
  bool MadeShallow(PathNode node) const;

  FileSystem& fs_;
  std::string root_;
  std::string token_;
  Plan plan_;
  PathTree<Folder> folders_;
  std::vector<PathNode> tree_tops_;         // per plan_.trees
  std::vector<PathNode> new_folders_;       // parents first
  std::vector<std::string> created_roots_;  // outside the journal's reach
  bool recovered_ = false;
  std::optional<JournalPhase> recovered_phase_;
  bool begun_ = false;
  bool journal_written_ = false;
  bool done_ = false;
};

}  // namespace unzip
