// On Windows the library's texts are in the ANSI code page (CP_ACP).
#include <windows.h>

#include "platform/ansi_text.h"

namespace platform {
namespace {

// What stands for a character the code page lacks. Not '?': the library
// takes '?' in an archive path as a wildcard and would open some other
// archive. SUB is no wildcard and no file name may hold it.
constexpr char kNoSuchCharacter[] = "\x1A";

// No best fit either: it turns a fullwidth '＼' or '＊' into a real one.
int ToAnsi(std::wstring_view text, char* out, int size) {
  const bool utf8 = GetACP() == CP_UTF8;  // takes neither flag nor default
  return WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(),
                             static_cast<int>(text.size()), out, size,
                             utf8 ? nullptr : kNoSuchCharacter, nullptr);
}

}  // namespace

std::string ToLibraryText(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = ToAnsi(text, nullptr, 0);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ToAnsi(text, out.data(), size);
  return out;
}

std::wstring FromLibraryText(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, out.data(), size);
  return out;
}

std::wstring FromLibraryPiece(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char byte : bytes) out += CharacterOfByte(static_cast<unsigned char>(byte));
  return out;
}

std::optional<unsigned char> SingleByteCode(wchar_t character) {
  char bytes[4] = {};
  const int size =
      WideCharToMultiByte(CP_ACP, 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
  if (size != 1) return std::nullopt;
  return static_cast<unsigned char>(bytes[0]);
}

wchar_t CharacterOfByte(unsigned char byte) {
  const char single = static_cast<char>(byte);
  wchar_t character = 0;
  // A lead byte of a double-byte code page has no character of its own.
  if (MultiByteToWideChar(CP_ACP, 0, &single, 1, &character, 1) != 1) return L'?';
  return character;
}

}  // namespace platform
