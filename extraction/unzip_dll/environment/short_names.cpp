/*
 * Decides whether a name fits 8.3 and builds its alias from the filtered, upper-cased base, a
 * counter and up to three extension letters. The caller picks the counter; nothing here checks
 * whether an alias is taken.
 */
#include "environment/short_names.h"

#include <cctype>

namespace unzip {
namespace {

constexpr std::string_view kNotIn83 = " +,;=[].";

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The letters a short name keeps from `part`, upper case, at most `limit`.
std::string Kept(std::string_view part, std::size_t limit) {
  std::string kept;
  for (char c : part)
    if (kNotIn83.find(c) == std::string_view::npos && kept.size() < limit) kept += Upper(c);
  return kept;
}

}  // namespace

bool NeedsShortName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  // An empty base means a leading dot is the last one, as in ".journal", which 8.3 cannot hold.
  if (base.empty() || base.size() > 8 || extension.size() > 3) return true;
  for (char c : base)
    if (kNotIn83.find(c) != std::string_view::npos) return true;
  return extension.find_first_of(kNotIn83) != std::string_view::npos;
}

std::string ShortName(std::string_view name, int n) {
  std::size_t dot = name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;  // ".journal" has no extension of its own
  std::string suffix = "~" + std::to_string(n);
  // The counter takes its room from the base: "~1" leaves six letters, "~10" five.
  // ".nimbal-unzip.journal" with 1 gives "NIMBAL~1.JOU", its leading dot filtered out.
  std::string alias = Kept(name.substr(0, dot), 8 - suffix.size()) + suffix;
  if (dot != std::string_view::npos) {
    std::string extension = Kept(name.substr(dot + 1), 3);
    if (!extension.empty()) alias += "." + extension;
  }
  return alias;
}

}  // namespace unzip
