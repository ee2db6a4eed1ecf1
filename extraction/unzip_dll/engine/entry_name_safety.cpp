/*
 * Splits entry names and link targets into components and decides whether they may be used under
 * the destination. SafeEntryPath first runs NameProblem over the whole name, then collects the
 * components, so nothing is returned from a name with one bad part. EachComponent does the
 * splitting for all these checks, which therefore agree on where a component ends. No state is
 * kept between calls.
 */
#include "engine/entry_name_safety.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace unzip {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Calls `visit` with each name between separators, empty ones included,
// until it returns false; then returns false. Nothing is allocated: every
// entry of an archive passes here several times.
template <typename Visit>
bool EachComponent(std::string_view name, Visit visit) {
  std::size_t start = 0;
  // Goes one past the end so that the last component is visited too: "a//b" yields "a", "" and
  // "b".
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    if (!visit(name.substr(start, i - start))) return false;
    start = i + 1;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsDeviceName(std::string_view component) {
  // Only what precedes the first dot counts, less its trailing spaces: "nul.tar.gz" and "con .txt"
  // are both devices.
  std::string base = Upper(component.substr(0, component.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// Why a component is refused on Windows, or null.
const char* WindowsComponentProblem(std::string_view component) {
  if (component.find(':') != std::string_view::npos) return "flux de données";
  if (component.find_first_of("<>\"|?*") != std::string_view::npos) return "caractère interdit";
  if (IsDeviceName(component)) return "nom de périphérique";
  // back() needs a non-empty component; NameProblem skips empty ones, and "." which would be
  // refused here.
  if (component.back() == '.' || component.back() == ' ') return "point ou espace final";
  return nullptr;
}

const char* NameProblem(std::string_view name, NameRules rules) {
  if (name.empty()) return "nom vide";
  for (char c : name) {
    // Without the cast, bytes from 0x80 up are negative where char is signed and accented names
    // would pass for control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "caractère de contrôle";
  }
  if (IsSeparator(name[0])) return "chemin absolu";
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "lecteur";
  const char* problem = nullptr;
  EachComponent(name, [&](std::string_view part) {
    // Refused even where it would cancel out, as in "a/../b".
    if (part == "..")
      problem = "remontée de dossier";
    else if (rules.windows && !part.empty() && part != ".")
      problem = WindowsComponentProblem(part);
    return problem == nullptr;
  });
  return problem;
}

}  // namespace

NameRules NameRulesOf(const HostRules& host) { return NameRules{host.windows_names}; }

std::string PrintableName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

Result<std::vector<std::string>> SafeEntryPath(std::string_view name, NameRules rules) {
  if (const char* problem = NameProblem(name, rules))
    return Error{ErrorKind::kUnsafeEntry,
                 "Entrée refusée (" + std::string(problem) + ") : " + PrintableName(name)};
  std::vector<std::string> parts;
  parts.reserve(1 + std::count_if(name.begin(), name.end(), IsSeparator));
  EachComponent(name, [&](std::string_view part) {
    if (!part.empty() && part != ".") parts.emplace_back(part);
    return true;
  });
  // Names such as "./" have no problem of their own but leave no component.
  if (parts.empty())
    return Error{ErrorKind::kUnsafeEntry, "Entrée refusée (nom vide) : " + PrintableName(name)};
  return parts;
}

bool NamesTheRoot(std::string_view name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  bool dot = false;
  bool only_dots = EachComponent(name, [&](std::string_view part) {
    dot = dot || part == ".";
    return part.empty() || part == ".";
  });
  return only_dots && dot;
}

// Walks the target one component at a time. `link_components` must not be empty, since its last
// item is dropped to get the link's folder.
bool LinkTargetStaysInside(const std::vector<std::string>& link_components, std::string_view target,
                           const std::function<bool(const std::string&)>& is_link) {
  if (target.empty() || IsSeparator(target[0])) return false;
  if (target.size() >= 2 && target[1] == ':') return false;
  // Where the target leads, starting in the link's own folder.
  std::vector<std::string> at(link_components.begin(), link_components.end() - 1);
  // How many leading items of `at` are still the link's own folders, climbed without asking
  // `is_link`. For a link a/b/l to "../c/../d", the first ".." leaves "a" and lowers this to 1;
  // the second leaves "a/c", so that path is asked about.
  std::size_t own_folders = at.size();
  return EachComponent(target, [&](std::string_view part) {
    if (part.empty() || part == ".") return true;
    if (part != "..") {
      at.emplace_back(part);
      return true;
    }
    // Already at the destination's top: one more ".." would leave it.
    if (at.empty()) return false;
    if (at.size() > own_folders) {
      std::string path;
      for (const std::string& name : at) path += (path.empty() ? "" : "/") + name;
      if (!is_link || is_link(path)) return false;
    }
    at.pop_back();
    // Keeps a name entered after a climb from counting as one of the link's own folders.
    own_folders = std::min(own_folders, at.size());
    return true;
  });
}

}  // namespace unzip
