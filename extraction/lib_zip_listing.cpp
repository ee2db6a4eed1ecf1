#include <algorithm>
#include <string>

#include "extraction/absorb_failure.h"
#include "extraction/callback_support.h"
#include "extraction/extraction_run_state.h"
#include "extraction/lib_zip.h"
#include "extraction/library_buffer.h"
#include "platform/ansi_text.h"

namespace nimbal {
namespace {

constexpr size_t kLineWidth = 80;
constexpr int32_t kNameBytes = UNZIP_SHORT_BUFFER_SIZE - 1;  // bytes 0 to 255

std::wstring LastCharacters(const std::wstring& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// A number's decimal text with a leading blank unless it is negative.
std::wstring SignedText(int32_t value) {
  return value < 0 ? std::to_wstring(value) : L" " + std::to_wstring(value);
}

// "0" and the value's digits, of which the last two.
std::wstring TwoDigits(int16_t value) { return LastCharacters(L"0" + std::to_wstring(value), 2); }

// The low half of a 32-bit argument slot, as a signed 16-bit number.
int16_t LowHalf(uint32_t slot) { return static_cast<int16_t>(slot & 0xFFFF); }

std::wstring HeaderLine() {
  std::wstring line(kLineWidth, L' ');
  line = RemplaceChaine(line, L"Filename:", 1, 50);
  line = RemplaceChaine(line, L"Size", 53, 4);
  line = RemplaceChaine(line, L"Date", 62, 4);
  return RemplaceChaine(line, L"Time", 71, 4);
}

}  // namespace

void UZ_CALL UZReceiveDLLMessage(uint32_t uncompressed_size, uint32_t /*compressed_size*/,
                                 uint32_t /*compression_factor*/, uint32_t month, uint32_t day,
                                 uint32_t year, uint32_t hour, uint32_t minute, char /*reserved*/,
                                 char* entry_name, char* /*method_name*/, uint32_t /*crc32*/,
                                 char /*encrypted*/) noexcept {
  ExtractionRunState& state = RunState();
  std::wstring line;
  std::wstring name;
  Absorb([&] { line.assign(kLineWidth, L' '); });
  if (state.ListingLineCount == 0) Absorb([&] { state.ListingText = HeaderLine() + L"\r\n"; });
  Absorb([&] {
    name = platform::FromLibraryPiece(LibraryBufferText(entry_name, kNameBytes, kNameBytes));
  });
  Absorb([&] { line = RemplaceChaine(line, name, 1, 50); });
  Absorb([&] {
    const auto size = static_cast<int32_t>(uncompressed_size);
    line = RemplaceChaine(line, LastCharacters(L"        " + SignedText(size), 7), 51, 7);
  });
  Absorb([&] { line = RemplaceChaine(line, TwoDigits(LowHalf(month)) + L"/", 60, 3); });
  Absorb([&] { line = RemplaceChaine(line, TwoDigits(LowHalf(day)) + L"/", 63, 3); });
  Absorb([&] { line = RemplaceChaine(line, TwoDigits(LowHalf(year)), 66, 2); });
  Absorb([&] {
    line = RemplaceChaine(line, LastCharacters(SignedText(LowHalf(hour)), 2) + L":", 70, 3);
  });
  Absorb([&] { line = RemplaceChaine(line, TwoDigits(LowHalf(minute)), 73, 2); });
  Absorb([&] { state.ListingText += line + L"\r\n"; });
  CountUpTo32767(state.ListingLineCount);
}

std::wstring RemplaceChaine(std::wstring text, const std::wstring& piece, int32_t position,
                            int32_t width) {
  // Mid$-style overwrite: a position outside the text, or a negative width,
  // leaves the copy as it is.
  if (position < 1 || width < 0 || static_cast<size_t>(position) > text.size()) return text;
  const size_t start = static_cast<size_t>(position) - 1;
  const size_t count = std::min({static_cast<size_t>(width), piece.size(), text.size() - start});
  text.replace(start, count, piece, 0, count);
  return text;
}

}  // namespace nimbal
