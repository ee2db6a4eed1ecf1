#pragma once
// The plan of one extraction, kept on disk in the destination while files
// are staged and put in place, so that a run killed at any moment can be
// finished by the next one: before the last rename it is rolled back, after
// it the leftovers are removed. Nothing of it remains after a clean run.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entry_name_safety.h"
#include "engine/journal_names.h"
#include "environment/file_system.h"
#include "support/error.h"

namespace unzip {

enum class JournalPhase { kStaging, kCommitting, kCommitted };

struct PlannedFile {
  std::string final_path;  // all three relative to the destination
  std::string temp_path;
  std::string backup_path;
  bool replaces = false;  // an existing file is moved to backup_path first
  // Written straight at its place in a new folder's staging tree, which is
  // renamed as a whole: no rename of its own, no line in the journal.
  bool in_tree = false;
};

// A folder the run creates, staged whole under a temporary name beside its
// final place and renamed in at the commit.
struct PlannedTree {
  std::string final_path;  // both relative to the destination
  std::string temp_path;
};

struct Plan {
  JournalPhase phase = JournalPhase::kStaging;
  std::vector<std::string> folders;  // created in place, parents first
  std::vector<PlannedTree> trees;
  std::vector<PlannedFile> files;
  // Replaced files that could not be removed yet (in use): retried by every
  // later run into this destination.
  std::vector<std::string> leftovers;
};

std::string EncodePlan(const Plan& plan);
// Only what EncodePlan could have written for a destination: relative
// paths that pass the entry name rules, our staged names beside their
// final ones, nothing twice, the whole text. Else a kFormat error saying
// what is wrong.
Result<Plan> DecodePlan(std::string_view text, NameRules rules);

std::string JoinPath(std::string_view root, std::string_view relative);

// Writes the journal atomically (a new file synced, then renamed in place).
Status WriteJournal(FileSystem& fs, const std::string& root, const Plan& plan);

// Brings the destination back to a clean state from `plan` (old files
// before the commit point, new ones after it) and removes the journal.
// Keeps the journal when a step fails, so that a later run can finish.
// Leftovers that still cannot be removed are returned (and kept in the
// journal), not counted as a failure.
Result<std::vector<std::string>> Unwind(FileSystem& fs, const std::string& root, const Plan& plan);

// Finishes what a killed run left in `root` (nothing when no journal is
// there); returns the leftovers a new plan must carry on. A journal that
// is not believable (see DecodePlan), or whose paths pass through a link
// or a file, is left as it is and nothing is touched: a kFormat error.
// `finished`, when given, is set to the phase of the journal acted on.
Result<std::vector<std::string>> RecoverDestination(
    FileSystem& fs, const std::string& root, std::optional<JournalPhase>* finished = nullptr);

}  // namespace unzip
