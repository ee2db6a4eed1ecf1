#pragma once
// The names the library itself uses in a destination: the journal, and the
// temporary names of what it stages. Only the library may make them; an
// archive entry that lands on one is refused, and a journal naming any
// other temporary file is not believed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unzip {

inline constexpr std::string_view kJournalName = ".nimbal-unzip.journal";
inline constexpr std::string_view kFreshJournalName = ".nimbal-unzip.journal.new";

// What a staged name stands for: a file's new content, what it replaces,
// a new folder's tree.
enum class StagingKind { kTemp, kBackup, kTree };

struct StagingName {
  std::string token;  // eight lowercase hex digits, one per run
  std::size_t index = 0;
  StagingKind kind = StagingKind::kTemp;
};

// A fresh token for one run.
std::string NewStagingToken();
// ".nzu<token>-<index>.tmp" (or .old, .dir).
std::string MakeStagingName(const std::string& token, std::size_t index, StagingKind kind);
// The parts of a name made by MakeStagingName, exactly; none for any other.
std::optional<StagingName> ParseStagingName(std::string_view name);

// True when an entry landing at `components` (relative to the destination)
// would take a name of ours. `fold_case`: the file system ignores case, and
// may also know a file by a short 8.3 alias.
bool TakesReservedName(const std::vector<std::string>& components, bool fold_case);

}  // namespace unzip
