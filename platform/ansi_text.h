#pragma once
// Every conversion between the program's Unicode texts and the byte texts
// of the UnZip library goes through here. The library's byte texts are in
// the ANSI code page on Windows and in UTF-8 elsewhere.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A whole text to the library's encoding, and back.
std::string ToLibraryText(std::wstring_view text);
std::wstring FromLibraryText(std::string_view bytes);

// A piece the library printed, read as it arrives: one character per byte
// through the ANSI code page on Windows; decoded as UTF-8 elsewhere, where
// one character may take several bytes.
std::wstring FromLibraryPiece(std::string_view bytes);

// The one-byte code of `character` in the library's encoding, or nothing
// when its code takes more than one byte.
std::optional<unsigned char> SingleByteCode(wchar_t character);

// The character of one byte of the library's encoding, taken alone.
wchar_t CharacterOfByte(unsigned char byte);

}  // namespace platform
