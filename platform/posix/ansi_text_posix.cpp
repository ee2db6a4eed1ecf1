// On Linux the library's texts are UTF-8 and wchar_t holds one code point.
#include <cstdint>

#include "platform/ansi_text.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Surrogates (0xD800 to 0xDFFF) and codes above 0x10FFFF have no valid UTF-8 form.
bool IsScalarValue(uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

void AppendUtf8(std::string& out, uint32_t code) {
  // Keeps the output valid UTF-8: a lone 0xD800 comes out as EF BF BD.
  if (!IsScalarValue(code)) code = kReplacement;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3 and the low six bits are 0x29, which gives C3 A9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Length of the sequence a lead byte starts, and the bits it carries; 0 for
// a byte that cannot start one.
int SequenceLength(unsigned char lead, uint32_t& bits) {
  if (lead < 0x80) return bits = lead, 1;
  // C0 and C1 are left out because they could only start an overlong form of an ASCII character;
  // above F4 the code would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return bits = lead & 0x1F, 2;
  if (lead >= 0xE0 && lead <= 0xEF) return bits = lead & 0x0F, 3;
  if (lead >= 0xF0 && lead <= 0xF4) return bits = lead & 0x07, 4;
  return 0;
}

// Decodes one sequence at `at`; a malformed one yields U+FFFD and skips its
// lead byte only.
uint32_t DecodeOne(std::string_view bytes, size_t& at) {
  uint32_t code = 0;
  const int length = SequenceLength(static_cast<unsigned char>(bytes[at]), code);
  // The length is checked before the loop reads ahead. Every failure path moves `at` by one, so
  // the caller's loop always ends.
  if (length == 0 || at + length > bytes.size()) return ++at, kReplacement;
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    // The byte that broke the sequence is not consumed: in E2 41, the 41 is decoded next as "A".
    if ((next & 0xC0) != 0x80) return ++at, kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length, to refuse overlong forms: E0 80 80 decodes to 0, below 0x800, and ends up
  // as three U+FFFD.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || !IsScalarValue(code)) return ++at, kReplacement;
  at += length;
  return code;
}

}  // namespace

std::string ToLibraryText(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(out, static_cast<uint32_t>(c));
  return out;
}

std::wstring FromLibraryText(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) out += static_cast<wchar_t>(DecodeOne(bytes, at));
  return out;
}

// Nothing is carried from one call to the next, so a sequence must lie whole within one piece.
std::wstring FromLibraryPiece(std::string_view bytes) { return FromLibraryText(bytes); }

std::optional<unsigned char> SingleByteCode(wchar_t character) {
  const auto code = static_cast<uint32_t>(character);
  if (code < 0x80) return static_cast<unsigned char>(code);
  return std::nullopt;
}

wchar_t CharacterOfByte(unsigned char byte) { return byte < 0x80 ? byte : kReplacement; }

}  // namespace platform
