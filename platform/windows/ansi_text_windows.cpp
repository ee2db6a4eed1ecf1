// On Windows the library's texts are in the ANSI code page (CP_ACP).
#include <windows.h>

#include "platform/ansi_text.h"

namespace platform {

std::string ToLibraryText(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  }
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
