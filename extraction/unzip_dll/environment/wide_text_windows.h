#pragma once
// The library's one conversion between its UTF-8 (or the caller's code
// page) and the UTF-16 of the wide Windows calls.
#include <windows.h>

#include <string>
#include <string_view>

namespace unzip {

std::wstring Widen(std::string_view text, UINT code_page = CP_UTF8);
// Characters a code page other than UTF-8 cannot show become '?'.
std::string Narrow(std::wstring_view text, UINT code_page = CP_UTF8);

}  // namespace unzip
