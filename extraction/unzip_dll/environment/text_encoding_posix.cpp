/*
 * Passes text through unchanged, as both sides hold UTF-8; null becomes empty.
 */
#include "environment/text_encoding.h"

namespace unzip {

std::string FromCallerText(const char* text) { return text == nullptr ? "" : text; }
std::string ToCallerText(std::string_view utf8) { return std::string(utf8); }

}  // namespace unzip
