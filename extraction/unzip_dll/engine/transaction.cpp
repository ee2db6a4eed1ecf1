#include "engine/transaction.h"

#include "environment/file_errors.h"

namespace unzip {
namespace {

std::string Parent(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Error InTheWay(const std::string& path, FileKind kind) {
  if (kind == FileKind::kLink)
    return {ErrorKind::kUnsafeEntry, "Lien refusé dans la destination : " + path};
  return {ErrorKind::kWrite, "Un fichier occupe la place d'un dossier : " + path};
}

// Once every temporary file is renamed, only what was replaced is left to
// remove; copying the rest of a large plan would cost more than the removal.
Plan WhatWasReplaced(const Plan& plan) {
  Plan left;
  left.phase = plan.phase;
  left.folders = plan.folders;
  left.trees = plan.trees;
  left.leftovers = plan.leftovers;
  for (const PlannedFile& file : plan.files)
    if (file.replaces) left.files.push_back(file);
  return left;
}

}  // namespace

Transaction::Transaction(FileSystem& fs, std::string root)
    : fs_(fs),
      root_(std::move(root)),
      token_(NewStagingToken()),
      folders_(fs.Rules().case_insensitive) {
  folders_[kTopNode].state = FolderState::kStanding;
  folders_[kTopNode].units = fs_.PathUnits(root_);
}

// Never throws: it runs while an error, out of memory included, unwinds
// through the host program. What it could not undo, the journal keeps for
// the next run.
Transaction::~Transaction() {
  if (!begun_ || done_) return;
  try {
    Rollback();
  } catch (...) {
  }
}

Status Transaction::Recover() {
  recovered_ = true;
  Result<FileInfo> info = fs_.Stat(root_);
  if (!info) return info.error();
  if (info->kind != FileKind::kDirectory) return Status::Ok();  // no journal there
  Result<std::vector<std::string>> leftovers = RecoverDestination(fs_, root_, &recovered_phase_);
  if (!leftovers) return leftovers.error();
  plan_.leftovers = std::move(*leftovers);
  return Status::Ok();
}

// Staged names are longer than final ones by at most this much.
constexpr std::size_t kStagingSlack = 40;

Result<PathNode> Transaction::PlanFolder(const std::vector<std::string>& components) {
  PathNode node = kTopNode;
  for (const std::string& part : components) {
    PathNode parent = node;
    node = folders_.Child(node, part);
    if (folders_[node].state != FolderState::kUnchecked) continue;
    folders_[node].units = folders_[parent].units + 1 + fs_.PathUnits(part);
    if (!Fits(folders_[node].units)) return TooLong(folders_.Path(node));
    if (Status s = CheckFolder(node); !s) return s.error();
  }
  return node;
}

Status Transaction::CheckFolder(PathNode node) {
  // Nothing stands in a folder that is missing: no lookup below it.
  if (folders_[folders_.Parent(node)].state == FolderState::kNew) {
    PlanNewFolder(node);
    return Status::Ok();
  }
  std::string path = JoinPath(root_, folders_.Path(node));
  Result<FileInfo> info = fs_.Stat(path);
  if (!info) return info.error();
  if (info->kind == FileKind::kMissing)
    PlanNewFolder(node);
  else if (info->kind == FileKind::kDirectory)
    folders_[node].state = FolderState::kStanding;
  else
    return InTheWay(path, info->kind);
  return Status::Ok();
}

// The first missing folder of a path starts a staging tree beside its
// final place; the folders below it are made inside that tree.
void Transaction::PlanNewFolder(PathNode node) {
  Folder& folder = folders_[node];
  const Folder& parent = folders_[folders_.Parent(node)];
  folder.state = FolderState::kNew;
  if (parent.state == FolderState::kNew) {
    folder.tree = parent.tree;
    folder.depth = parent.depth + 1;
    new_folders_.push_back(node);
    return;
  }
  folder.tree = static_cast<uint32_t>(plan_.trees.size());
  std::string relative = folders_.Path(node);
  plan_.trees.push_back({relative, TempName(relative, plan_.trees.size(), StagingKind::kTree)});
  tree_tops_.push_back(node);
}

std::string Transaction::StagedPath(PathNode node) const {
  const Folder& folder = folders_[node];
  PathNode top = tree_tops_[folder.tree];
  const std::string& tree = plan_.trees[folder.tree].temp_path;
  return node == top ? tree : tree + "/" + folders_.PathBelow(top, node);
}

// Deeper than this, a new folder is made in its tree's top folder and
// moved into its parent afterwards: every call then names a short path,
// and a deep tree costs each call the same as a shallow one.
constexpr uint32_t kMostDirectDepth = 8;

bool Transaction::MadeShallow(PathNode node) const {
  return folders_[node].depth > kMostDirectDepth;
}

std::string Transaction::ShallowPath(PathNode node) const {
  return plan_.trees[folders_[node].tree].temp_path + "/" +
         MakeStagingName(token_, node, StagingKind::kTree);
}

Result<FileInfo> Transaction::Inspect(PathNode folder, const std::string& relative) {
  // Nothing stands yet in a folder this run makes: one lookup less a file.
  if (folders_[folder].state == FolderState::kNew) return FileInfo{};
  return fs_.Stat(JoinPath(root_, relative));
}

std::string Transaction::TempName(const std::string& relative, std::size_t index,
                                  StagingKind kind) const {
  std::string folder = Parent(relative);
  std::string name = MakeStagingName(token_, index, kind);
  return folder.empty() ? name : folder + "/" + name;
}

bool Transaction::Fits(std::size_t units) const {
  return units + kStagingSlack <= fs_.LongestPath();
}

Error Transaction::TooLong(const std::string& relative) const {
  return Error{ErrorKind::kWrite, "Chemin trop long pour ce système (" +
                                      std::to_string(fs_.LongestPath()) +
                                      " caractères au plus) : " + JoinPath(root_, relative)};
}

Result<std::size_t> Transaction::PlanFile(PathNode folder, const std::string& relative,
                                          bool replaces) {
  std::size_t slash = relative.find_last_of('/');
  std::string_view name = relative;
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  if (!Fits(folders_[folder].units + 1 + fs_.PathUnits(name))) return TooLong(relative);
  std::size_t index = plan_.files.size();
  if (folders_[folder].state == FolderState::kNew) {
    plan_.files.push_back({relative, StagedPath(folder) + relative.substr(slash), "", false, true});
    return index;
  }
  plan_.files.push_back({relative, TempName(relative, index, StagingKind::kTemp),
                         TempName(relative, index, StagingKind::kBackup), replaces});
  return index;
}

std::string Transaction::TempPath(std::size_t index) const {
  return JoinPath(root_, plan_.files[index].temp_path);
}
std::string Transaction::FinalPath(std::size_t index) const {
  return JoinPath(root_, plan_.files[index].final_path);
}

Status Transaction::MakeRoot() {
  std::vector<std::string> missing;
  for (std::string path = root_; !path.empty() && path != "/"; path = Parent(path)) {
    Result<FileInfo> info = fs_.Stat(path);
    if (!info) return info.error();
    if (info->kind == FileKind::kDirectory) break;
    if (info->kind != FileKind::kMissing) return InTheWay(path, info->kind);
    missing.push_back(path);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (Status s = fs_.MakeFolder(*it); !s) return s;
    created_roots_.push_back(*it);
  }
  return Status::Ok();
}

Status Transaction::Begin() {
  if (!recovered_)
    if (Status s = Recover(); !s) return s;
  begun_ = true;
  if (Status s = MakeRoot(); !s) return s;
  if (Status s = WriteJournal(fs_, root_, plan_); !s) return s;
  journal_written_ = true;
  return MakeTrees();
}

// Tops first, then the folders below them, parents first; the deep ones
// in their tree's top folder, then moved into their parents, children
// before parents so that each parent is still where it was made.
Status Transaction::MakeTrees() {
  auto made = [&](Status s, PathNode node, const std::string& at) {
    return NamedAs(std::move(s), at, JoinPath(root_, folders_.Path(node)));
  };
  for (PathNode top : tree_tops_) {
    std::string staged = JoinPath(root_, StagedPath(top));
    if (Status s = fs_.MakeFolder(staged); !s) return made(s, top, staged);
  }
  for (PathNode node : new_folders_) {
    std::string staged = JoinPath(root_, MadeShallow(node) ? ShallowPath(node) : StagedPath(node));
    if (Status s = fs_.MakeFolder(staged); !s) return made(s, node, staged);
  }
  for (auto it = new_folders_.rbegin(); it != new_folders_.rend(); ++it) {
    if (!MadeShallow(*it)) continue;
    PathNode parent = folders_.Parent(*it);
    std::string into = MadeShallow(parent) ? ShallowPath(parent) : StagedPath(parent);
    std::string from = JoinPath(root_, ShallowPath(*it));
    std::string to = JoinPath(root_, into + "/" + folders_.Name(*it));
    if (Status s = fs_.Rename(from, to); !s) return made(s, *it, from);
  }
  return Status::Ok();
}

Status Transaction::Commit() {
  plan_.phase = JournalPhase::kCommitting;
  if (Status s = WriteJournal(fs_, root_, plan_); !s) return s;
  for (const PlannedFile& file : plan_.files) {
    if (file.in_tree) continue;
    std::string final_path = JoinPath(root_, file.final_path);
    std::string backup_path = JoinPath(root_, file.backup_path);
    if (file.replaces)
      if (Status s = fs_.Rename(final_path, backup_path); !s)
        return NamedAs(s, backup_path, final_path);
    std::string temp_path = JoinPath(root_, file.temp_path);
    if (Status s = fs_.Rename(temp_path, final_path); !s) return NamedAs(s, temp_path, final_path);
  }
  for (const PlannedTree& tree : plan_.trees) {
    std::string temp_path = JoinPath(root_, tree.temp_path);
    std::string final_path = JoinPath(root_, tree.final_path);
    if (Status s = fs_.Rename(temp_path, final_path); !s) return NamedAs(s, temp_path, final_path);
  }
  // The committed journal is the commit point: until it is written, a
  // failure still rolls everything back, an exception included.
  plan_.phase = JournalPhase::kCommitted;
  Status committed;
  try {
    committed = WriteJournal(fs_, root_, plan_);
  } catch (...) {
    plan_.phase = JournalPhase::kCommitting;
    throw;
  }
  if (!committed) {
    plan_.phase = JournalPhase::kCommitting;
    return committed;
  }
  // The new files stand: cleanup failures only leave leftovers that the
  // journal hands to the next run.
  done_ = true;
  try {
    (void)Unwind(fs_, root_, WhatWasReplaced(plan_));
  } catch (...) {  // out of memory: the committed journal leaves the rest to the next run
  }
  return Status::Ok();
}

void Transaction::Rollback() {
  done_ = true;
  // A failed step keeps the journal: the next run finishes the restore.
  if (journal_written_ && !Unwind(fs_, root_, plan_).ok()) return;
  for (auto it = created_roots_.rbegin(); it != created_roots_.rend(); ++it)
    (void)fs_.RemoveFolder(*it);
}

}  // namespace unzip
