// On Linux the library's texts are UTF-8 and wchar_t holds one code point.
#include <cstdint>

#include "platform/ansi_text.h"
#include "support/utf8.h"

namespace platform {
namespace {

// Texts shown to a person: a malformed sequence shows as U+FFFD.
constexpr auto kShown = unzip::utf8::Malformed::kReplace;

}  // namespace

std::string ToLibraryText(std::wstring_view text) {
  std::string out;
  out.reserve(4 * text.size());  // no reallocation leaves a copy of a password behind
  for (wchar_t c : text) unzip::utf8::Append(out, static_cast<char32_t>(c), kShown);
  return out;
}

std::wstring FromLibraryText(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    out += static_cast<wchar_t>(unzip::utf8::Next(bytes, at, kShown));
  }
  return out;
}

// Nothing is carried from one call to the next, so a sequence must lie whole within one piece.
std::wstring FromLibraryPiece(std::string_view bytes) { return FromLibraryText(bytes); }

std::optional<unsigned char> SingleByteCode(wchar_t character) {
  const auto code = static_cast<uint32_t>(character);
  if (code < 0x80) return static_cast<unsigned char>(code);
  return std::nullopt;
}

wchar_t CharacterOfByte(unsigned char byte) {
  return byte < 0x80 ? byte : static_cast<wchar_t>(unzip::utf8::kReplacement);
}

}  // namespace platform
