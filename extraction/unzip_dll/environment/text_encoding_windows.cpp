/*
 * Converts between the ANSI code page and UTF-8, going through UTF-16 both ways.
 */
#include "environment/text_encoding.h"
#include "environment/wide_text_windows.h"

namespace unzip {

std::string FromCallerText(const char* text) {
  if (text == nullptr) return "";
  return Narrow(Widen(text, CP_ACP));
}

std::string ToCallerText(std::string_view utf8) { return Narrow(Widen(utf8), CP_ACP); }

}  // namespace unzip
