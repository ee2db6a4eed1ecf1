/*
 * Turns raw archive text into UTF-8. Text that is already well formed passes through unchanged,
 * and the rest goes byte by byte through a 128-entry table, so neither function has a failure
 * result.
 */
#include "zip/entry_names.h"

#include <cstdint>

#include "support/utf8.h"

namespace unzip {
namespace {

// The upper half of code page 437, 0x80 to 0xFF.
constexpr const char8_t* kCp437High[128] = {
    u8"Ç", u8"ü", u8"é", u8"â", u8"ä", u8"à", u8"å", u8"ç", u8"ê", u8"ë", u8"è", u8"ï", u8"î",
    u8"ì", u8"Ä", u8"Å", u8"É", u8"æ", u8"Æ", u8"ô", u8"ö", u8"ò", u8"û", u8"ù", u8"ÿ", u8"Ö",
    u8"Ü", u8"¢", u8"£", u8"¥", u8"₧", u8"ƒ", u8"á", u8"í", u8"ó", u8"ú", u8"ñ", u8"Ñ", u8"ª",
    u8"º", u8"¿", u8"⌐", u8"¬", u8"½", u8"¼", u8"¡", u8"«", u8"»", u8"░", u8"▒", u8"▓", u8"│",
    u8"┤", u8"╡", u8"╢", u8"╖", u8"╕", u8"╣", u8"║", u8"╗", u8"╝", u8"╜", u8"╛", u8"┐", u8"└",
    u8"┴", u8"┬", u8"├", u8"─", u8"┼", u8"╞", u8"╟", u8"╚", u8"╔", u8"╩", u8"╦", u8"╠", u8"═",
    u8"╬", u8"╧", u8"╨", u8"╤", u8"╥", u8"╙", u8"╘", u8"╒", u8"╓", u8"╫", u8"╪", u8"┘", u8"┌",
    u8"█", u8"▄", u8"▌", u8"▐", u8"▀", u8"α", u8"ß", u8"Γ", u8"π", u8"Σ", u8"σ", u8"µ", u8"τ",
    u8"Φ", u8"Θ", u8"Ω", u8"δ", u8"∞", u8"φ", u8"ε", u8"∩", u8"≡", u8"±", u8"≥", u8"≤", u8"⌠",
    u8"⌡", u8"÷", u8"≈", u8"°", u8"∙", u8"·", u8"√", u8"ⁿ", u8"²", u8"■", u8" ",
};

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, 0x82 would compare as -126 and pass for ASCII; unsigned, it gives
    // index 2, "é", which adds two bytes.
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      for (const char8_t* p = kCp437High[byte - 0x80]; *p; ++p) out += static_cast<char>(*p);
    }
  }
  return out;
}

std::string TextToUtf8(std::string_view text) {
  // The whole text is judged at once: bytes C3 A9 stay "é" rather than becoming "├⌐", while one
  // malformed sequence sends everything through the table.
  return utf8::IsWellFormed(text) ? std::string(text) : Cp437ToUtf8(text);
}

}  // namespace unzip
