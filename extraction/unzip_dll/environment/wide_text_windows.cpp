/*
 * Converts between a code page and UTF-16 in two calls: the first, given no buffer, returns the
 * size needed, and the second fills a string of that size.
 */
#include "environment/wide_text_windows.h"

namespace unzip {

std::wstring Widen(std::string_view text, UINT code_page) {
  // A length of 0 is an error to the Windows call, so empty text returns early.
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), wide);
  return out;
}

std::string Narrow(std::wstring_view text, UINT code_page) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  // WideCharToMultiByte refuses a default character for CP_UTF8, so null is passed there.
  const char* fallback = code_page == CP_UTF8 ? nullptr : "?";
  int narrow = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, fallback, nullptr);
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), narrow, fallback, nullptr);
  return out;
}

}  // namespace unzip
