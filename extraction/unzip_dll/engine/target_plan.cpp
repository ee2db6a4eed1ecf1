#include "target_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "journal_names.h"
#include "name_pattern.h"

namespace unzip {
namespace {

enum class Kind { kFolder, kFile, kLink };

Kind KindOf(const ZipEntry& entry) {
  if (IsFolderEntry(entry)) return Kind::kFolder;
  return entry.is_symlink ? Kind::kLink : Kind::kFile;
}

Error Refuse(const std::string& why, const std::string& name) {
  return {ErrorKind::kUnsafeEntry, "Entrée refusée (" + why + ") : " + PrintableName(name)};
}

class Occupancy {
 public:
  explicit Occupancy(bool case_insensitive) : fold_(case_insensitive) {}

  // Records what a path holds; a second claim is a conflict unless both
  // are folders.
  Status Claim(const std::string& relative, Kind kind, const std::string& entry_name) {
    std::string key = Key(relative);
    auto it = taken_.find(key);
    if (it == taken_.end()) {
      // The name as written is kept only where case is folded, for the message.
      taken_.emplace(std::move(key), Slot{kind, fold_ ? relative : std::string()});
      return Status::Ok();
    }
    if (it->second.kind == Kind::kFolder && kind == Kind::kFolder) return Status::Ok();
    if (fold_ && it->second.relative != relative)
      return Refuse("ne diffère que par la casse de " + PrintableName(it->second.relative),
                    entry_name);
    if (it->second.kind != Kind::kFolder && kind != Kind::kFolder)
      return Refuse("en double", entry_name);
    return Refuse("fichier et dossier à la fois", entry_name);
  }

 private:
  struct Slot {
    Kind kind;
    std::string relative;
  };
  std::string Key(const std::string& relative) const {
    return fold_ ? FoldCase(relative) : relative;
  }

  bool fold_;
  std::unordered_map<std::string, Slot> taken_;
};

// "./" as bsdtar writes it: the destination, which stands already.
bool NamesTheDestination(const ZipEntry& entry) {
  return NamesTheRoot(entry.name) && !entry.is_symlink &&
         (IsFolderEntry(entry) || entry.uncompressed_size == 0);
}

Result<Target> MakeTarget(const ZipEntry& entry, const TargetRules& rules) {
  std::string_view name = entry.name;
  std::string underscored;
  if (rules.space_to_underscore) {
    underscored = entry.name;
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    name = underscored;
  }
  Result<std::vector<std::string>> parts = SafeEntryPath(name, rules.names);
  if (!parts) return parts.error();
  Target target{&entry, IsFolderEntry(entry), std::move(*parts), {}};
  if (!rules.honor_directories)
    target.components.erase(target.components.begin(), target.components.end() - 1);
  if (TakesReservedName(target.components, rules.case_insensitive))
    return Refuse("nom réservé", entry.name);
  for (const std::string& part : target.components) {
    if (!target.relative.empty()) target.relative += '/';
    target.relative += part;
  }
  return target;
}

}  // namespace

bool IsFolderEntry(const ZipEntry& entry) {
  if (entry.is_directory) return true;
  return !entry.name.empty() && entry.name.back() == '\\' && entry.uncompressed_size == 0 &&
         !entry.is_symlink;
}

TargetRules HostTargetRules(const ExtractOptions& options) {
  TargetRules rules;
  rules.names = HostNameRules();
  rules.case_insensitive = NIMBAL_WINDOWS != 0;
  rules.honor_directories = options.honor_directories;
  rules.space_to_underscore = options.space_to_underscore;
  return rules;
}

std::vector<const ZipEntry*> DropRepeatedRecords(const std::vector<const ZipEntry*>& entries) {
  std::vector<const ZipEntry*> kept;
  std::unordered_multimap<uint64_t, const ZipEntry*> seen;
  seen.reserve(entries.size());
  for (const ZipEntry* entry : entries) {
    auto [first, last] = seen.equal_range(entry->local_header_offset);
    if (std::any_of(first, last,
                    [&](const auto& s) { return s.second->raw_name == entry->raw_name; }))
      continue;
    seen.emplace(entry->local_header_offset, entry);
    kept.push_back(entry);
  }
  return kept;
}

Result<std::vector<Target>> PlanTargets(const std::vector<const ZipEntry*>& entries,
                                        const TargetRules& rules) {
  std::vector<Target> targets;
  targets.reserve(entries.size());
  Occupancy occupancy(rules.case_insensitive);
  for (const ZipEntry* entry : entries) {
    if (IsFolderEntry(*entry) && !rules.honor_directories) continue;
    if (NamesTheDestination(*entry)) continue;
    Result<Target> target = MakeTarget(*entry, rules);
    if (!target) return target.error();
    if (Status s = occupancy.Claim(target->relative, KindOf(*entry), entry->name); !s)
      return s.error();
    targets.push_back(std::move(*target));
  }
  // Folders of every path, once all files and links are known: a path
  // through a file or a link is refused whatever the order of entries.
  std::unordered_set<std::string> parents_done;
  for (const Target& target : targets) {
    std::size_t slash = target.relative.find_last_of('/');
    if (slash == std::string::npos || !parents_done.insert(target.relative.substr(0, slash)).second)
      continue;  // no folder, or its folders claimed already
    std::string prefix;
    for (std::size_t i = 0; i + 1 < target.components.size(); ++i) {
      prefix += (i ? "/" : "") + target.components[i];
      if (Status s = occupancy.Claim(prefix, Kind::kFolder, target.entry->name); !s)
        return s.error();
    }
  }
  return targets;
}

}  // namespace unzip
