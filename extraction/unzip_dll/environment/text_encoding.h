#pragma once
// Texts crossing the library's boundary: the caller's code page (ANSI on
// Windows, UTF-8 elsewhere) on one side, UTF-8 inside the engine.
#include <string>
#include <string_view>

namespace unzip {

std::string FromCallerText(const char* text);  // null gives ""
// Characters the caller's code page cannot show become '?'.
std::string ToCallerText(std::string_view utf8);

}  // namespace unzip
