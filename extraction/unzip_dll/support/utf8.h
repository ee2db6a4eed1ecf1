#pragma once
// UTF-8, one sequence at a time, for every part that reads or writes it. A
// well-formed sequence is the shortest form of a Unicode scalar value: no
// overlong form (C0 AF would pass for '/', C0 AA for '*'), no surrogate,
// nothing past U+10FFFF. What stands for a malformed sequence is the
// caller's policy, said at each call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unzip::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

enum class Malformed {
  // U+FFFD for the sequence's first byte, decoding going on at the next:
  // text shown to a person.
  kReplace,
  // Each byte b of it as U+DC00 + b, a surrogate, so that it equals no
  // character and is written back as the byte it was: text compared or
  // folded, never shown.
  kEscape,
};

constexpr bool IsScalarValue(char32_t code) {
  return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The code point of the well-formed sequence at `at` (< text.size()), with
// `at` moved past it; nullopt, `at` unmoved, when it is malformed.
constexpr std::optional<char32_t> DecodeOne(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || text.size() - at < length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || !IsScalarValue(code)) return std::nullopt;
  at += length;
  return code;
}

// The next code point at `at`, with `at` moved past what it took.
constexpr char32_t Next(std::string_view text, std::size_t& at, Malformed policy) {
  if (const std::optional<char32_t> code = DecodeOne(text, at)) return *code;
  const auto byte = static_cast<unsigned char>(text[at++]);
  return policy == Malformed::kReplace ? kReplacement : char32_t{0xDC00} + byte;
}

constexpr bool IsWellFormed(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!DecodeOne(text, at)) return false;
  }
  return true;
}

inline std::u32string Decode(std::string_view text, Malformed policy) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) out.push_back(Next(text, at, policy));
  return out;
}

// Appends `code`. Under kEscape a byte escaped by Next is written back as
// it was; any other value that is no scalar value goes as U+FFFD.
inline void Append(std::string& out, char32_t code, Malformed policy) {
  if (policy == Malformed::kEscape && code >= 0xDC80 && code <= 0xDCFF) {
    out.push_back(static_cast<char>(code - 0xDC00));
    return;
  }
  if (!IsScalarValue(code)) code = kReplacement;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
    return;
  }
  const int continuation = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
  constexpr unsigned char kLeadMark[] = {0, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(kLeadMark[continuation] | code >> (6 * continuation)));
  for (int k = continuation - 1; k >= 0; --k) {
    out.push_back(static_cast<char>(0x80 | ((code >> (6 * k)) & 0x3F)));
  }
}

}  // namespace unzip::utf8
