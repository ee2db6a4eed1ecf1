/*
 * Turns the selected entries into destination paths and gives up the whole plan at the first
 * refusal. PlanTargets has MakeTarget build each path, appends it to the list, then claims it in
 * an Occupancy; once all own paths stand, a second pass claims their parent folders. Occupancy
 * knows a target by its index in that list, so a target must be appended before it is claimed.
 */
#include "engine/target_plan.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/journal_names.h"
#include "engine/name_pattern.h"
#include "engine/path_tree.h"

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

// What each path of the plan holds. Files and links are claimed first, then
// the folders on their way: a path through a file or a link is refused
// whatever the order of entries.
class Occupancy {
 public:
  Occupancy(const std::vector<Target>& targets, bool case_insensitive)
      : targets_(targets), fold_(case_insensitive), tree_(case_insensitive) {}

  Status ClaimOwnPath(std::size_t index) {
    const std::vector<std::string>& parts = targets_[index].components;
    PathNode node = kTopNode;
    for (const std::string& part : parts) node = tree_.Child(node, part);
    return Claim(node, index, parts.size(), KindOf(*targets_[index].entry));
  }

  Status ClaimFolders(std::size_t index) {
    const std::vector<std::string>& parts = targets_[index].components;
    PathNode node = kTopNode;
    // Stops before the last name, which ClaimOwnPath has claimed: for "a/b/c" this claims "a" and
    // "a/b".
    for (std::size_t depth = 1; depth < parts.size(); ++depth) {
      node = tree_.Child(node, parts[depth - 1]);
      if (Status s = Claim(node, index, depth, Kind::kFolder); !s) return s;
    }
    return Status::Ok();
  }

 private:
  // The first claim of a path: by which target, down to which depth.
  struct Slot {
    bool taken = false;
    Kind kind = Kind::kFolder;
    std::size_t target = 0;
    std::size_t depth = 0;
  };

  // A second claim is a conflict unless both are folders.
  Status Claim(PathNode node, std::size_t index, std::size_t depth, Kind kind) {
    // The first claimant stays in the slot, so a later refusal can quote the path as that entry
    // wrote it.
    Slot& slot = tree_[node];
    if (!slot.taken) {
      slot = Slot{true, kind, index, depth};
      return Status::Ok();
    }
    // Where case is ignored, "Dir/x" and "dir/y" share one folder through this line, without a
    // refusal.
    if (slot.kind == Kind::kFolder && kind == Kind::kFolder) return Status::Ok();
    const std::string& entry_name = targets_[index].entry->name;
    std::string earlier = Written(slot.target, slot.depth);
    // Comes before the other two reasons: "A.txt" after "a.txt" is reported as a difference of
    // case, which explains more than a plain duplicate would.
    if (fold_ && earlier != Written(index, depth))
      return Refuse("ne diffère que par la casse de " + PrintableName(earlier), entry_name);
    if (slot.kind != Kind::kFolder && kind != Kind::kFolder) return Refuse("en double", entry_name);
    return Refuse("fichier et dossier à la fois", entry_name);
  }

  // The first `depth` names of a target as written; only for refusals.
  std::string Written(std::size_t index, std::size_t depth) const {
    const std::vector<std::string>& parts = targets_[index].components;
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += (i ? "/" : "") + parts[i];
    return path;
  }

  // Refers to the list PlanTargets is still filling, so it sees each target as soon as it is
  // appended.
  const std::vector<Target>& targets_;
  bool fold_;
  PathTree<Slot> tree_;
};

// "./" as bsdtar writes it: the destination, which stands already.
bool NamesTheDestination(const ZipEntry& entry) {
  // A plain entry naming the root passes when it is empty; one with data goes on to SafeEntryPath
  // like any other name.
  return NamesTheRoot(entry.name) && !entry.is_symlink &&
         (IsFolderEntry(entry) || entry.uncompressed_size == 0);
}

Result<Target> MakeTarget(const ZipEntry& entry, const TargetRules& rules) {
  std::string_view name = entry.name;
  // Declared outside the block because `name` may view it until SafeEntryPath has run.
  std::string underscored;
  if (rules.space_to_underscore) {
    underscored = entry.name;
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    name = underscored;
  }
  Result<std::vector<std::string>> parts = SafeEntryPath(name, rules.names);
  if (!parts) return parts.error();
  Target target{&entry, IsFolderEntry(entry), std::move(*parts), {}};
  // Keeps the last name alone, so "x/a" and "y/a" both become "a" and the second is refused as a
  // duplicate. Needs at least one component.
  if (!rules.honor_directories)
    target.components.erase(target.components.begin(), target.components.end() - 1);
  // Checked after flattening, on the names that will really be used; the message still quotes the
  // entry's own name.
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
  // The size test keeps a file with contents from being taken for a folder merely because its name
  // ends in a backslash.
  return !entry.name.empty() && entry.name.back() == '\\' && entry.uncompressed_size == 0 &&
         !entry.is_symlink;
}

TargetRules TargetRulesFor(const ExtractOptions& options, const HostRules& host) {
  TargetRules rules;
  rules.names = NameRulesOf(host);
  rules.case_insensitive = host.case_insensitive;
  rules.honor_directories = options.honor_directories;
  rules.space_to_underscore = options.space_to_underscore;
  return rules;
}

std::vector<const ZipEntry*> DropRepeatedRecords(const std::vector<const ZipEntry*>& entries) {
  std::vector<const ZipEntry*> kept;
  // A multimap, since records with different names may point at the same offset and each of them
  // is kept.
  std::unordered_multimap<uint64_t, const ZipEntry*> seen;
  seen.reserve(entries.size());
  for (const ZipEntry* entry : entries) {
    auto [first, last] = seen.equal_range(entry->local_header_offset);
    // Compares the raw name. The first record of a repeated pair is kept, and the order of the
    // rest is unchanged.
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
  Occupancy occupancy(targets, rules.case_insensitive);
  for (const ZipEntry* entry : entries) {
    // Skipped before MakeTarget, so when folders are not honoured a folder entry's name is neither
    // checked nor claimed.
    if (IsFolderEntry(*entry) && !rules.honor_directories) continue;
    if (NamesTheDestination(*entry)) continue;
    Result<Target> target = MakeTarget(*entry, rules);
    if (!target) return target.error();
    targets.push_back(std::move(*target));
    if (Status s = occupancy.ClaimOwnPath(targets.size() - 1); !s) return s.error();
  }
  // With "a/b" followed by a file "a", the file holds "a" by now, and the refusal names "a/b", the
  // entry that needs a folder there.
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (Status s = occupancy.ClaimFolders(i); !s) return s.error();
  return targets;
}

}  // namespace unzip
