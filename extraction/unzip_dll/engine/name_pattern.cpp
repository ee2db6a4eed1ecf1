#include "engine/name_pattern.h"

#include <cstdint>
#include <vector>

namespace unzip {
namespace {

// Code points of a UTF-8 text; a byte that starts no valid sequence stands
// for itself, so any input can be matched.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    char32_t code = extra == 0 ? lead : lead & (0x3f >> extra);
    bool valid = i + extra < text.size() || extra == 0;
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xc0) == 0x80;
      code = (code << 6) | (next & 0x3f);
    }
    if (!valid) extra = 0, code = lead;
    out.push_back(code);
    i += extra + 1;
  }
  return out;
}

void Encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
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
  for (char32_t c : Decode(utf8)) Encode(Lower(c), out);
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
