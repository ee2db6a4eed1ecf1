#pragma once
#include <string>

namespace platform {

// Everything after the program's own name and the blanks after it, taken
// unchanged: not trimmed, not unquoted, never split.
std::wstring CommandLineArguments();

}  // namespace platform
