#include "engine/name_pattern.h"

#include <cstdint>
#include <vector>

#include "support/utf8.h"

namespace unzip {
namespace {

// A byte that starts no well-formed sequence stands for itself, apart from
// every character, so any input can be matched and folded, and an overlong
// form is never taken for '/' or a wildcard.
std::u32string Decode(std::string_view text) {
  return utf8::Decode(text, utf8::Malformed::kEscape);
}

char32_t Lower(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7)) return c + 0x20;
  if (c == 0x178) return 0xff;
  if (c >= 0x100 && c <= 0x17f && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17f)
    return ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e)) ? (c % 2 ? c + 1 : c)
                                                                      : (c | 1);
  if (c >= 0x391 && c <= 0x3ab && c != 0x3a2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42f) return c + 0x20;
  if (c >= 0x400 && c <= 0x40f) return c + 0x50;
  return c;
}

// Matches a '[...]' set starting at p[at] (just after '['); sets `end` to
// the index after ']', or returns false with end = npos when unclosed.
bool MatchSet(const std::u32string& p, std::size_t at, char32_t c, std::size_t& end) {
  bool negate = at < p.size() && (p[at] == '!' || p[at] == '^');
  std::size_t i = negate ? at + 1 : at;
  bool found = false;
  for (bool first = true; i < p.size() && (first || p[i] != ']'); first = false) {
    char32_t low = p[i];
    char32_t high = low;
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      high = p[i + 2];
      i += 3;
    } else {
      i += 1;
    }
    if (c >= low && c <= high) found = true;
  }
  if (i >= p.size()) {
    end = std::u32string::npos;
    return false;
  }
  end = i + 1;
  return found != negate;
}

bool Match(const std::u32string& p, const std::u32string& s) {
  std::size_t pi = 0, si = 0;
  std::size_t star = std::u32string::npos, resume = 0;
  while (si < s.size()) {
    std::size_t set_end = 0;
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = si;
      continue;
    }
    if (pi < p.size() && p[pi] == '[' && MatchSet(p, pi + 1, s[si], set_end)) {
      pi = set_end, ++si;
      continue;
    }
    bool literal_bracket = pi < p.size() && p[pi] == '[' && set_end == std::u32string::npos;
    if (pi < p.size() && p[pi] != '[' && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi, ++si;
      continue;
    }
    if (literal_bracket && s[si] == '[') {
      ++pi, ++si;
      continue;
    }
    if (star == std::u32string::npos) return false;
    pi = star + 1;
    si = ++resume;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : Decode(utf8)) utf8::Append(out, Lower(c), utf8::Malformed::kEscape);
  return out;
}

bool MatchPattern(std::string_view pattern, std::string_view name, bool case_sensitive) {
  if (case_sensitive) return Match(Decode(pattern), Decode(name));
  return Match(Decode(FoldCase(pattern)), Decode(FoldCase(name)));
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace unzip
