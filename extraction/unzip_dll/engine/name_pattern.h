#pragma once
// Wildcard patterns of the name lists: '*' (any run), '?' (one character),
// '[...]' (one of a set, with ranges; '[!...]' or '[^...]' negates).
// Characters are UTF-8 code points; '/' is an ordinary character.
#include <string>
#include <string_view>

namespace unzip {

bool MatchPattern(std::string_view pattern, std::string_view name, bool case_sensitive);

// Lower-case form for comparisons without regard to case: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals.
std::string FoldCase(std::string_view utf8);

bool HasWildcard(std::string_view text);

}  // namespace unzip
