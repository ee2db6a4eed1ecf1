#include "earlier_run.h"

#include "journal.h"

namespace unzip {
namespace {

// Journals of real plans stay far below this; recovery refuses larger ones.
constexpr uint64_t kMostJournalBytes = uint64_t{256} << 20;

}  // namespace

std::optional<std::string> EarlierRunNotice(FileSystem& fs, const std::string& root) {
  Result<FileInfo> info = fs.Stat(JoinPath(root, kJournalName));
  if (!info || info->kind != FileKind::kFile || info->size > kMostJournalBytes) return std::nullopt;
  Result<std::string> text = fs.ReadSmallFile(JoinPath(root, kJournalName));
  if (!text) return std::nullopt;
  Result<Plan> plan = DecodePlan(*text);
  if (!plan) return std::nullopt;
  // Until every file is renamed in (committed), recovery puts the old ones back.
  if (plan->phase != JournalPhase::kCommitted)
    return "Une extraction interrompue auparavant a été annulée : le dossier est revenu à son "
           "état d'avant.";
  return "Une extraction interrompue auparavant a été menée à son terme.";
}

}  // namespace unzip
