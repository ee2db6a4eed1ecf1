#pragma once
#include <string>
#include <string_view>

namespace platform {

// The argument text of a raw Windows command line: what follows the
// program's name (quoted or not) and the blanks after it, unchanged.
std::wstring ArgumentTextOf(std::wstring_view command_line);

}  // namespace platform
