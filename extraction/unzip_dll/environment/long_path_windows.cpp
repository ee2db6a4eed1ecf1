/*
 * Widens the path, turns its slashes and makes it absolute before adding the prefix, because
 * Windows takes what follows the prefix literally.
 */
#include "environment/long_path_windows.h"

#include "environment/wide_text_windows.h"

namespace unzip {

std::wstring LongPath(std::string_view path) {
  std::wstring wide = Widen(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // This first call counts the terminating null and the second does not, so the last resize drops
  // it.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(size);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace unzip
