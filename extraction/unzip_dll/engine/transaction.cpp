#include "transaction.h"

#include "file_errors.h"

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

}  // namespace

Transaction::Transaction(FileSystem& fs, std::string root)
    : fs_(fs), root_(std::move(root)), token_(NewStagingToken()) {}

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
  Result<std::vector<std::string>> leftovers = RecoverDestination(fs_, root_);
  if (!leftovers) return leftovers.error();
  plan_.leftovers = std::move(*leftovers);
  return Status::Ok();
}

Status Transaction::PlanFolder(const std::vector<std::string>& components) {
  std::string relative;
  for (const std::string& part : components) {
    std::string parent = relative;
    relative = relative.empty() ? part : relative + "/" + part;
    if (checked_folders_.count(relative)) continue;
    Result<FileInfo> info = fs_.Stat(JoinPath(root_, relative));
    if (!info) return info.error();
    if (info->kind == FileKind::kMissing)
      PlanNewFolder(relative, parent, part);
    else if (info->kind != FileKind::kDirectory)
      return InTheWay(JoinPath(root_, relative), info->kind);
    checked_folders_.insert(relative);
  }
  return Status::Ok();
}

// The first missing folder of a path starts a staging tree; the folders
// below it are made inside that tree.
void Transaction::PlanNewFolder(const std::string& relative, const std::string& parent,
                                const std::string& name) {
  auto staged_parent = staged_folders_.find(parent);
  std::string staged;
  if (staged_parent == staged_folders_.end()) {
    staged = TempName(relative, plan_.trees.size(), StagingKind::kTree);
    plan_.trees.push_back({relative, staged});
  } else {
    staged = staged_parent->second + "/" + name;
  }
  staged_folders_.emplace(relative, staged);
  folder_order_.push_back(relative);
}

Result<FileInfo> Transaction::Inspect(const std::string& relative) {
  // Nothing stands yet in a folder this run makes: one lookup less a file.
  if (staged_folders_.count(Parent(relative))) return FileInfo{};
  return fs_.Stat(JoinPath(root_, relative));
}

std::string Transaction::TempName(const std::string& relative, std::size_t index,
                                  StagingKind kind) const {
  std::string folder = Parent(relative);
  std::string name = MakeStagingName(token_, index, kind);
  return folder.empty() ? name : folder + "/" + name;
}

std::size_t Transaction::PlanFile(const std::string& relative, bool replaces) {
  std::size_t index = plan_.files.size();
  std::size_t slash = relative.find_last_of('/');
  auto staged = staged_folders_.find(Parent(relative));
  if (staged != staged_folders_.end()) {
    plan_.files.push_back({relative, staged->second + relative.substr(slash), "", false, true});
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
  for (const std::string& folder : folder_order_) {
    std::string staged = JoinPath(root_, staged_folders_.at(folder));
    if (Status s = fs_.MakeFolder(staged); !s) return NamedAs(s, staged, JoinPath(root_, folder));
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
  // failure still rolls everything back.
  plan_.phase = JournalPhase::kCommitted;
  if (Status s = WriteJournal(fs_, root_, plan_); !s) {
    plan_.phase = JournalPhase::kCommitting;
    return s;
  }
  // The new files stand: cleanup failures only leave leftovers that the
  // journal hands to the next run.
  done_ = true;
  // Every temporary file was renamed: only what was replaced is left.
  Plan left = plan_;
  std::erase_if(left.files, [](const PlannedFile& file) { return !file.replaces; });
  (void)Unwind(fs_, root_, left);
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
