#include "journal.h"

#include <sstream>

namespace unzip {
namespace {

constexpr std::string_view kHeader = "nimbal-unzip journal 1";
constexpr std::string_view kPhases[] = {"staging", "committing", "committed"};

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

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

// Removes a folder we made and all in it, never following a link.
Status RemoveTree(FileSystem& fs, const std::string& path) {
  Result<FileInfo> info = fs.Stat(path);
  if (!info) return info.error();
  if (info->kind == FileKind::kMissing) return Status::Ok();
  if (info->kind != FileKind::kDirectory) return fs.RemoveFile(path);
  Result<std::vector<std::string>> names = fs.List(path);
  if (!names) return names.error();
  for (const std::string& name : *names)
    if (Status s = RemoveTree(fs, JoinPath(path, name)); !s) return s;
  return fs.RemoveFolder(path);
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

}  // namespace

std::string JoinPath(std::string_view root, std::string_view relative) {
  if (root.empty()) return std::string(relative);
  std::string path(root);
  if (path.back() != '/') path.push_back('/');
  path.append(relative);
  return path;
}

std::string EncodePlan(const Plan& plan) {
  std::ostringstream out;
  out << kHeader << '\n' << "phase\t" << kPhases[static_cast<int>(plan.phase)] << '\n';
  for (const std::string& folder : plan.folders) out << "D\t" << folder << '\n';
  for (const std::string& leftover : plan.leftovers) out << "L\t" << leftover << '\n';
  for (const PlannedTree& t : plan.trees)
    out << "T\t" << t.final_path << '\t' << t.temp_path << '\n';
  for (const PlannedFile& f : plan.files)
    if (!f.in_tree)
      out << "F\t" << (f.replaces ? 1 : 0) << '\t' << f.final_path << '\t' << f.temp_path << '\t'
          << f.backup_path << '\n';
  out << "end\n";
  return out.str();
}

std::optional<Plan> DecodePlan(std::string_view text) {
  Plan plan;
  bool header = false, phase = false, end = false;
  while (!text.empty() && !end) {
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    std::vector<std::string_view> f = SplitTabs(line);
    if (!header) {
      header = line == kHeader;
      if (!header) return std::nullopt;
    } else if (f[0] == "phase" && f.size() == 2) {
      for (int i = 0; i < 3; ++i)
        if (f[1] == kPhases[i]) plan.phase = static_cast<JournalPhase>(i), phase = true;
    } else if (f[0] == "D" && f.size() == 2) {
      plan.folders.emplace_back(f[1]);
    } else if (f[0] == "T" && f.size() == 3) {
      plan.trees.push_back({std::string(f[1]), std::string(f[2])});
    } else if (f[0] == "L" && f.size() == 2) {
      plan.leftovers.emplace_back(f[1]);
    } else if (f[0] == "F" && f.size() == 5) {
      plan.files.push_back({std::string(f[2]), std::string(f[3]), std::string(f[4]), f[1] == "1"});
    } else if (line == "end") {
      end = true;
    } else {
      return std::nullopt;
    }
  }
  if (!phase || !end) return std::nullopt;
  return plan;
}

Status WriteJournal(FileSystem& fs, const std::string& root, const Plan& plan) {
  std::string path = JoinPath(root, kJournalName);
  std::string fresh = path + ".new";
  if (Status s = RemoveIfPresent(fs, fresh); !s) return s;
  Result<std::unique_ptr<WritableFile>> file = fs.CreateNew(fresh);
  if (!file) return file.error();
  std::string text = EncodePlan(plan);
  Status written = (*file)->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (written) written = (*file)->Sync();
  Status closed = (*file)->Close();
  if (written && !closed) written = closed;
  if (written) written = fs.Rename(fresh, path);
  if (!written) (void)fs.RemoveFile(fresh);
  return written;
}

Result<std::vector<std::string>> Unwind(FileSystem& fs, const std::string& root, const Plan& plan) {
  Status first;
  auto keep = [&first](Status s) {
    if (first && !s) first = std::move(s);
  };
  Plan rest = plan;
  rest.leftovers.clear();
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
  keep(RemoveIfPresent(fs, JoinPath(root, std::string(kJournalName) + ".new")));
  if (rest.leftovers.empty()) {
    keep(RemoveIfPresent(fs, JoinPath(root, kJournalName)));
  } else {
    rest.phase = JournalPhase::kCommitted;
    rest.files.clear();
    rest.folders.clear();
    rest.trees.clear();
    keep(WriteJournal(fs, root, rest));
  }
  if (!first) return first.error();
  return rest.leftovers;
}

Result<std::vector<std::string>> RecoverDestination(FileSystem& fs, const std::string& root) {
  std::string path = JoinPath(root, kJournalName);
  if (!Exists(fs, path)) {
    if (Status s = RemoveIfPresent(fs, path + ".new"); !s) return s.error();
    return std::vector<std::string>{};
  }
  Result<std::string> text = fs.ReadSmallFile(path);
  if (!text) return text.error();
  std::optional<Plan> plan = DecodePlan(*text);
  if (!plan) return Error{ErrorKind::kWrite, "Journal d'extraction illisible : " + path};
  return Unwind(fs, root, *plan);
}

}  // namespace unzip
