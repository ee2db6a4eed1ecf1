#include "engine/journal.h"

#include <unordered_set>

namespace unzip {
namespace {

bool Exists(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  return info.ok() && info->kind != FileKind::kMissing;
}

// Removes a file that may or may not be there; Ok when it is gone.
Status RemoveIfPresent(FileSystem& fs, const std::string& path) {
  if (!Exists(fs, path)) return Status::Ok();
  return fs.RemoveFile(path);
}

Status RollBackFile(FileSystem& fs, const std::string& root, const PlannedFile& file,
                    JournalPhase phase) {
  std::string final_path = JoinPath(root, file.final_path);
  std::string temp_path = JoinPath(root, file.temp_path);
  std::string backup_path = JoinPath(root, file.backup_path);
  if (file.replaces && Exists(fs, backup_path)) {
    if (Status s = fs.Rename(backup_path, final_path); !s) return s;
  } else if (!file.replaces && phase == JournalPhase::kCommitting && !Exists(fs, temp_path)) {
    // The temporary file was renamed: what stands at the final path is ours.
    if (Status s = RemoveIfPresent(fs, final_path); !s) return s;
  }
  return RemoveIfPresent(fs, temp_path);
}

// False when the file is still there (a running program, say).
bool RemoveOrArrange(FileSystem& fs, const std::string& path) {
  if (!Exists(fs, path) || fs.RemoveFile(path).ok()) return true;
  return fs.RemoveLater(path).ok() && !Exists(fs, path);
}

// Deeper than this below the folder being removed, a folder is first moved
// up into it: no call names a long path, so removing a deep tree costs
// each call the same as a shallow one.
constexpr std::size_t kMostRemovalDepth = 8;

// A free name in `folder` for a folder moved up there.
Result<std::string> FreeNameIn(FileSystem& fs, const std::string& folder, const std::string& token,
                               std::size_t& counter) {
  for (;;) {
    std::string path = JoinPath(folder, MakeStagingName(token, counter++, StagingKind::kTree));
    Result<FileInfo> info = fs.Stat(path);
    if (!info) return info.error();
    if (info->kind == FileKind::kMissing) return path;
  }
}

// Removes a folder we made and all in it, never following a link.
Status RemoveTree(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  if (!info) return info.error();
  if (info->kind == FileKind::kMissing) return Status::Ok();
  if (info->kind != FileKind::kDirectory) return fs.RemoveFile(path);
  // Each folder is listed, then removed once what was pushed after it is.
  struct Pending {
    std::string path;
    std::size_t depth;
    bool listed = false;
  };
  std::vector<Pending> pending{{path, 0}};
  std::string token = NewStagingToken();
  std::size_t moved = 0;
  while (!pending.empty()) {
    if (pending.back().listed) {
      if (Status s = fs.RemoveFolder(pending.back().path); !s) return s;
      pending.pop_back();
      continue;
    }
    pending.back().listed = true;
    Pending folder = pending.back();
    Result<std::vector<std::string>> names = fs.List(folder.path);
    if (!names) return names.error();
    for (const std::string& name : *names) {
      std::string child = JoinPath(folder.path, name);
      Result<FileInfo> kind = fs.Stat(child);
      if (!kind) return kind.error();
      if (kind->kind == FileKind::kMissing) continue;
      if (kind->kind != FileKind::kDirectory) {
        if (Status s = fs.RemoveFile(child); !s) return s;
      } else if (folder.depth < kMostRemovalDepth) {
        pending.push_back({std::move(child), folder.depth + 1});
      } else {
        Result<std::string> up = FreeNameIn(fs, path, token, moved);
        if (!up) return up.error();
        if (Status s = fs.Rename(child, *up); !s) return s;
        pending.push_back({std::move(*up), 1});
      }
    }
  }
  return Status::Ok();
}

Status RollBackTree(FileSystem& fs, const std::string& root, const PlannedTree& tree,
                    JournalPhase phase) {
  std::string temp_path = JoinPath(root, tree.temp_path);
  // Renamed in already: what stands at the final path is ours.
  if (phase == JournalPhase::kCommitting && !Exists(fs, temp_path))
    return RemoveTree(fs, JoinPath(root, tree.final_path));
  return RemoveTree(fs, temp_path);
}

Status FinishFile(FileSystem& fs, const std::string& root, const PlannedFile& file,
                  std::vector<std::string>& leftovers) {
  if (Status s = RemoveIfPresent(fs, JoinPath(root, file.temp_path)); !s) return s;
  if (file.replaces && !RemoveOrArrange(fs, JoinPath(root, file.backup_path)))
    leftovers.push_back(file.backup_path);
  return Status::Ok();
}

// Larger than any journal of a real archive's plan; beyond, not ours.
constexpr uint64_t kMostJournalBytes = uint64_t{256} << 20;

Error Untrusted(const std::string& path, const std::string& why) {
  return Error{ErrorKind::kFormat,
               "Journal d'extraction non fiable (" + why + "), rien n'a été modifié : " + path +
                   ". Vérifiez le dossier (les fichiers .nzu… sont les restes d'une mise à jour "
                   "interrompue), puis supprimez ce fichier journal : la mise à jour suivante "
                   "se fera normalement."};
}

void AddPath(std::vector<std::string>& paths, const std::string& path) {
  if (!path.empty()) paths.push_back(path);
}

// Every path recovery may touch.
std::vector<std::string> PathsOf(const Plan& plan) {
  std::vector<std::string> paths = plan.folders;
  paths.insert(paths.end(), plan.leftovers.begin(), plan.leftovers.end());
  for (const PlannedTree& tree : plan.trees) {
    AddPath(paths, tree.final_path);
    AddPath(paths, tree.temp_path);
  }
  for (const PlannedFile& file : plan.files) {
    AddPath(paths, file.final_path);
    AddPath(paths, file.temp_path);
    AddPath(paths, file.backup_path);
  }
  return paths;
}

// The folders on the way to each path must be real folders (or missing,
// then nothing lies beyond): a link there would lead recovery elsewhere.
Result<std::string> FirstDetour(FileSystem& fs, const std::string& root, const Plan& plan) {
  std::unordered_set<std::string> checked;
  for (const std::string& path : PathsOf(plan)) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      std::string folder = path.substr(0, slash);
      if (!checked.insert(folder).second) continue;
      Result<FileInfo> info = fs.Stat(JoinPath(root, folder));
      if (!info) return info.error();
      if (info->kind == FileKind::kMissing) break;
      if (info->kind != FileKind::kDirectory) return folder;
    }
  }
  return std::string();
}

Result<Plan> ReadJournal(FileSystem& fs, const std::string& root, const std::string& path,
                         const FileInfo& info) {
  if (info.kind != FileKind::kFile) return Untrusted(path, "pas un fichier");
  if (info.size > kMostJournalBytes) return Untrusted(path, "trop grand");
  Result<std::string> text = fs.ReadSmallFile(path);
  if (!text) return text.error();
  Result<Plan> plan = DecodePlan(*text, NameRulesOf(fs.Rules()));
  if (!plan) return Untrusted(path, plan.error().message);
  Result<std::string> detour = FirstDetour(fs, root, *plan);
  if (!detour) return detour.error();
  if (!detour->empty()) return Untrusted(path, "passe par " + *detour);
  return plan;
}

}  // namespace

std::string JoinPath(std::string_view root, std::string_view relative) {
  if (root.empty()) return std::string(relative);
  std::string path(root);
  if (path.back() != '/') path.push_back('/');
  path.append(relative);
  return path;
}

namespace {

Status WriteFresh(FileSystem& fs, const std::string& fresh, const std::string& path,
                  const std::string& text) {
  Result<std::unique_ptr<WritableFile>> file = fs.CreateNew(fresh);
  if (!file) return file.error();
  Status written = (*file)->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (written) written = (*file)->Sync();
  Status closed = (*file)->Close();
  if (written && !closed) written = closed;
  if (written) written = fs.Rename(fresh, path);
  return written;
}

}  // namespace

Status WriteJournal(FileSystem& fs, const std::string& root, const Plan& plan) {
  std::string path = JoinPath(root, kJournalName);
  std::string fresh = JoinPath(root, kFreshJournalName);
  std::string text = EncodePlan(plan);
  if (Status s = RemoveIfPresent(fs, fresh); !s) return s;
  Status written;
  try {
    written = WriteFresh(fs, fresh, path, text);
  } catch (...) {  // out of memory: no half-written journal is left behind
    (void)fs.RemoveFile(fresh);
    throw;
  }
  if (!written) (void)fs.RemoveFile(fresh);
  return written;
}

Result<std::vector<std::string>> Unwind(FileSystem& fs, const std::string& root, const Plan& plan) {
  Status first;
  auto keep = [&first](Status s) {
    if (first && !s) first = std::move(s);
  };
  Plan rest;  // what stays for the next run: only leftovers
  for (auto it = plan.files.rbegin(); it != plan.files.rend(); ++it)
    if (!it->in_tree)
      keep(plan.phase == JournalPhase::kCommitted ? FinishFile(fs, root, *it, rest.leftovers)
                                                  : RollBackFile(fs, root, *it, plan.phase));
  if (plan.phase != JournalPhase::kCommitted)
    for (const PlannedTree& tree : plan.trees) keep(RollBackTree(fs, root, tree, plan.phase));
  // A folder someone filled meanwhile stays; that is no failure.
  if (plan.phase != JournalPhase::kCommitted)
    for (auto it = plan.folders.rbegin(); it != plan.folders.rend(); ++it)
      if (Exists(fs, JoinPath(root, *it))) (void)fs.RemoveFolder(JoinPath(root, *it));
  for (const std::string& leftover : plan.leftovers)
    if (!RemoveOrArrange(fs, JoinPath(root, leftover))) rest.leftovers.push_back(leftover);
  if (!first) return first.error();
  keep(RemoveIfPresent(fs, JoinPath(root, kFreshJournalName)));
  if (rest.leftovers.empty()) {
    keep(RemoveIfPresent(fs, JoinPath(root, kJournalName)));
  } else {
    rest.phase = JournalPhase::kCommitted;
    keep(WriteJournal(fs, root, rest));
  }
  if (!first) return first.error();
  return rest.leftovers;
}

Result<std::vector<std::string>> RecoverDestination(FileSystem& fs, const std::string& root,
                                                    std::optional<JournalPhase>* finished) {
  std::string path = JoinPath(root, kJournalName);
  Result<FileInfo> info = fs.Stat(path);
  if (!info) return info.error();
  if (info->kind == FileKind::kMissing) {
    if (Status s = RemoveIfPresent(fs, JoinPath(root, kFreshJournalName)); !s) return s.error();
    return std::vector<std::string>{};
  }
  Result<Plan> plan = ReadJournal(fs, root, path, *info);
  if (!plan) return plan.error();
  Result<std::vector<std::string>> leftovers = Unwind(fs, root, *plan);
  if (leftovers && finished != nullptr) *finished = plan->phase;
  return leftovers;
}

}  // namespace unzip
