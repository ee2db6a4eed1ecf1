#pragma once
// Where each selected entry lands under the destination, decided for the
// whole archive before anything is written: unsafe names, duplicates (also
// names differing only in case where the file system ignores case), a file
// standing where another entry needs a folder, and entries under a link
// are refused here.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/entry_name_safety.h"
#include "engine/options.h"
#include "support/error.h"
#include "zip/zip_entry.h"

namespace unzip {

// A folder entry: flagged as one, or named with a trailing '\' by an
// archiver that wrote Windows separators.
bool IsFolderEntry(const ZipEntry& entry);

struct Target {
  const ZipEntry* entry = nullptr;
  bool folder = false;
  std::vector<std::string> components;  // relative to the destination
  std::string relative;                 // components joined by '/'
};

struct TargetRules {
  NameRules names;
  bool case_insensitive = false;  // the destination ignores case
  bool honor_directories = true;
  bool space_to_underscore = false;
};

TargetRules TargetRulesFor(const ExtractOptions& options, const HostRules& host);

// Some archivers write a central record twice: both point at the same local
// header under the same name. That is one entry, handled once; other
// entries sharing a name stay duplicates for PlanTargets to refuse.
std::vector<const ZipEntry*> DropRepeatedRecords(const std::vector<const ZipEntry*>& entries);

// Targets in archive order; folder entries are dropped when folders are
// not honoured.
Result<std::vector<Target>> PlanTargets(const std::vector<const ZipEntry*>& entries,
                                        const TargetRules& rules);

}  // namespace unzip
