#pragma once
// The 8.3 aliases Windows gives long names ("Program Files" is also
// "PROGRA~1"), as the in-memory environment models them: the first six
// letters kept, a counter after '~', the last extension cut to three.
#include <string>
#include <string_view>

namespace unzip {

// Whether `name` gets an alias: it does not fit 8.3 as it is.
bool NeedsShortName(std::string_view name);
// The alias with counter `n` (1 for the first name of its kind in a folder).
std::string ShortName(std::string_view name, int n);

}  // namespace unzip
