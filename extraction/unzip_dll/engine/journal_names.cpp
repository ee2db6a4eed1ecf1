/*
 * Makes and recognises the temporary names used for staging, and tells whether an entry path would
 * collide with them or with the journal. MakeStagingName and ParseStagingName must stay exact
 * inverses: token "0a1b2c3d", index 12 and the first suffix give ".nzu0a1b2c3d-12.tmp", which
 * parses back to the same parts.
 */
#include "engine/journal_names.h"

#include <cctype>
#include <cstdio>
#include <random>

namespace unzip {
namespace {

constexpr std::string_view kPrefix = ".nzu";
constexpr std::size_t kTokenLength = 8;
// Indexed by the value of StagingKind in both directions, so the order here must follow the enum.
constexpr std::string_view kSuffixes[] = {".tmp", ".old", ".dir"};

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where 8.3 aliases exist, ".nimbal-unzip.journal" may also be reached as
// "NIMBAL~1.JOU" and a staged ".nzu…-1.tmp" as "NZU0A1~1.TMP" (or, after
// collisions, a hashed "NI1B2C~1.JOU"): the first two letters survive.
bool IsShortAliasOfOurs(std::string_view lower) {
  std::size_t dot = lower.rfind('.');
  std::string_view base = lower.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : lower.substr(dot + 1);
  std::size_t tilde = base.find('~');
  // The base must fit 8 characters and end in a tilde with at least one digit: "nzu0a1~1" is
  // exactly 8 long, with "1" after the tilde. A name without a dot gets this far with an empty
  // extension and is turned down at the end.
  if (base.size() > 8 || tilde == std::string_view::npos || tilde + 1 == base.size()) return false;
  for (std::size_t i = tilde + 1; i < base.size(); ++i)
    if (!IsDigit(base[i])) return false;
  // Deliberately broad, since a hashed alias keeps so little of the name: an unrelated
  // "night~1.tmp" is refused as well.
  bool ours = base.starts_with("ni") || base.starts_with("nz");
  bool our_extension = extension == "jou" || extension == "new" || extension == "tmp" ||
                       extension == "old" || extension == "dir";
  return ours && our_extension;
}

}  // namespace

std::string NewStagingToken() {
  std::random_device device;
  char text[kTokenLength + 1];
  // Zero padding keeps the token at the fixed length the parser expects: 0x2a gives "0000002a".
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()) & 0xffffffffu);
  return text;
}

std::string MakeStagingName(const std::string& token, std::size_t index, StagingKind kind) {
  return std::string(kPrefix) + token + "-" + std::to_string(index) +
         std::string(kSuffixes[static_cast<int>(kind)]);
}

std::optional<StagingName> ParseStagingName(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  // Room for the dash and at least one more character; testing the size first keeps the index
  // within bounds.
  if (name.size() < kTokenLength + 2 || name[kTokenLength] != '-') return std::nullopt;
  StagingName parsed;
  parsed.token = std::string(name.substr(0, kTokenLength));
  for (char c : parsed.token)
    if (!IsLowerHex(c)) return std::nullopt;
  name.remove_prefix(kTokenLength + 1);
  std::size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits])) ++digits;
  // As std::to_string writes it: no leading zero, no overflow.
  if (digits == 0 || digits > 18 || (digits > 1 && name[0] == '0')) return std::nullopt;
  // "12" gives 1, then 1 * 10 + 2 = 12. At most 18 digits get here, which stays below the 64-bit
  // limit.
  for (std::size_t i = 0; i < digits; ++i) parsed.index = parsed.index * 10 + (name[i] - '0');
  std::string_view suffix = name.substr(digits);
  for (int kind = 0; kind < 3; ++kind) {
    // The suffix must be all that remains, so "-1.tmp.txt" is no staging name.
    if (suffix != kSuffixes[kind]) continue;
    parsed.kind = static_cast<StagingKind>(kind);
    return parsed;
  }
  return std::nullopt;
}

bool TakesReservedName(const std::vector<std::string>& components, bool fold_case) {
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string name = fold_case ? Lower(components[i]) : components[i];
    // The journal lies directly in the destination, so its names are reserved only as the first
    // component. Staged names stand beside their final paths and are refused at any depth.
    if (i == 0 && (name == kJournalName || name == kFreshJournalName)) return true;
    if (ParseStagingName(name)) return true;
    if (fold_case && IsShortAliasOfOurs(name)) return true;
  }
  return false;
}

}  // namespace unzip
