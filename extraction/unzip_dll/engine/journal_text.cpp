// The journal's text, and the checks that make a journal found on disk
// believable: it could only have been written by this library for this
// destination, so recovery acts on nothing else.
#include <sstream>
#include <unordered_set>

#include "engine/entry_name_safety.h"
#include "engine/journal.h"
#include "engine/journal_names.h"
#include "engine/name_pattern.h"

namespace unzip {
namespace {

constexpr std::string_view kHeaderStart = "nimbal-unzip journal ";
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

std::string_view FolderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view LastName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Reads the lines of one journal, refusing anything we would not write.
class JournalReader {
 public:
  explicit JournalReader(NameRules rules) : rules_(rules) {}

  Result<Plan> Read(std::string_view text) {
    std::vector<std::string_view> lines;
    if (Status s = SplitLines(text, lines); !s) return s.error();
    if (lines.empty() || !lines[0].starts_with(kHeaderStart)) return Problem("en-tête inconnu");
    if (lines[0] != kHeader) return Problem("version inconnue");
    if (lines.size() < 3 || lines.back() != "end") return Problem("incomplet");
    if (Status s = ReadPhase(lines[1]); !s) return s.error();
    for (std::size_t i = 2; i + 1 < lines.size(); ++i)
      if (Status s = ReadLine(SplitTabs(lines[i])); !s) return s.error();
    return std::move(plan_);
  }

 private:
  static Error Problem(const std::string& why) { return Error{ErrorKind::kFormat, why}; }

  static Status SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
    while (!text.empty()) {
      std::size_t newline = text.find('\n');
      if (newline == std::string_view::npos) return Problem("dernière ligne coupée");
      lines.push_back(text.substr(0, newline));
      text.remove_prefix(newline + 1);
    }
    return Status::Ok();
  }

  Status ReadPhase(std::string_view line) {
    std::vector<std::string_view> f = SplitTabs(line);
    if (f.size() == 2 && f[0] == "phase")
      for (int i = 0; i < 3; ++i)
        if (f[1] == kPhases[i]) {
          plan_.phase = static_cast<JournalPhase>(i);
          return Status::Ok();
        }
    return Problem("phase inconnue");
  }

  Status ReadLine(const std::vector<std::string_view>& f) {
    if (f[0] == "D" && f.size() == 2) {
      if (Status s = OurPath(f[1]); !s) return s;
      plan_.folders.emplace_back(f[1]);
    } else if (f[0] == "L" && f.size() == 2) {
      if (auto name = Staged(f[1], StagingKind::kBackup, std::nullopt); !name) return name.error();
      plan_.leftovers.emplace_back(f[1]);
    } else if (f[0] == "T" && f.size() == 3) {
      if (Status s = RunLine(f[1], {{f[2], StagingKind::kTree}}); !s) return s;
      plan_.trees.push_back({std::string(f[1]), std::string(f[2])});
    } else if (f[0] == "F" && f.size() == 5 && (f[1] == "0" || f[1] == "1")) {
      if (Status s = RunLine(f[2], {{f[3], StagingKind::kTemp}, {f[4], StagingKind::kBackup}}); !s)
        return s;
      plan_.files.push_back({std::string(f[2]), std::string(f[3]), std::string(f[4]), f[1] == "1"});
    } else {
      return Problem("ligne inconnue");
    }
    return Status::Ok();
  }

  struct StagedField {
    std::string_view path;
    StagingKind kind;
  };

  // A line of this run: a final path, and beside it staged names that all
  // carry this run's token and the line's own index.
  Status RunLine(std::string_view final_path, std::initializer_list<StagedField> staged) {
    if (Status s = OurPath(final_path); !s) return s;
    std::optional<std::size_t> index;
    for (const StagedField& field : staged) {
      if (FolderOf(field.path) != FolderOf(final_path)) return Problem("nom temporaire déplacé");
      Result<StagingName> name = Staged(field.path, field.kind, index);
      if (!name) return name.error();
      if (token_.empty()) token_ = name->token;
      if (name->token != token_) return Problem("noms de plusieurs extractions");
      index = name->index;
    }
    return Status::Ok();
  }

  Result<StagingName> Staged(std::string_view path, StagingKind kind,
                             std::optional<std::size_t> index) {
    if (auto parts = SafePath(path); !parts) return parts.error();
    std::optional<StagingName> name = ParseStagingName(LastName(path));
    if (!name || name->kind != kind || (index && name->index != *index))
      return Problem("nom temporaire étranger");
    if (Status s = Unique(path); !s) return s.error();
    return std::move(*name);
  }

  // A path an archive entry could have: never a name of ours.
  Status OurPath(std::string_view path) {
    Result<std::vector<std::string>> parts = SafePath(path);
    if (!parts) return parts.error();
    if (TakesReservedName(*parts, rules_.windows)) return Problem("nom réservé");
    return Unique(path);
  }

  // Relative, inside the destination, and written as we write paths;
  // its components.
  Result<std::vector<std::string>> SafePath(std::string_view path) const {
    Result<std::vector<std::string>> parts = SafeEntryPath(path, rules_);
    if (!parts) return Problem("chemin refusé");
    std::string joined;
    for (const std::string& part : *parts) joined += (joined.empty() ? "" : "/") + part;
    if (joined != path) return Problem("chemin refusé");
    return parts;
  }

  Status Unique(std::string_view path) {
    std::string key = rules_.windows ? FoldCase(path) : std::string(path);
    if (!seen_.insert(std::move(key)).second) return Problem("chemin en double");
    return Status::Ok();
  }

  NameRules rules_;
  Plan plan_;
  std::string token_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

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

Result<Plan> DecodePlan(std::string_view text, NameRules rules) {
  return JournalReader(rules).Read(text);
}

}  // namespace unzip
