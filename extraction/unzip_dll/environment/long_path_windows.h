#pragma once
// Every path the library opens on Windows, the archive's as the
// destination's, goes through here: the plain form stops at MAX_PATH.
#include <string>
#include <string_view>

namespace unzip {

// The long-path form of a UTF-8 path, "\\?\C:\..." or "\\?\UNC\server\...",
// made absolute, with '\' for '/'.
std::wstring LongPath(std::string_view path);

}  // namespace unzip
