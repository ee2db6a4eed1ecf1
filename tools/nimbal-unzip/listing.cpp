/*
 * Builds the French text of a listing as wide strings, without printing it or keeping state
 * between calls. ListingLine formats the numbers and the CRC as narrow ASCII, widens them, and
 * joins them with the translated method and the name. Its column widths have to match the fixed
 * text of ListingHeader.
 */
#include "listing.h"

#include <cstdio>

namespace nimbal_unzip {
namespace {

std::wstring Widen(const char* ascii) {
  // Widens char by char with no decoding, so it suits plain ASCII such as the digits and
  // punctuation ListingLine formats.
  return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

// Date and time parts travel in the low half of their slot.
unsigned Low(uint32_t slot) { return slot & 0xFFFFu; }

}  // namespace

std::wstring ListingHeader() {
  return L"  Taille   Compr.  Taux  Date       Heure  Méthode   CRC-32    Nom\n";
}

std::wstring ListingLegend() { return L"* : entrée chiffrée (un mot de passe est nécessaire)\n"; }

std::wstring MethodInFrench(const std::wstring& method) {
  static const struct {
    const wchar_t* library;
    const wchar_t* french;
  } kNames[] = {
      {L"Stored", L"Stocké"},    {L"Deflated", L"Deflate"}, {L"Deflat64", L"Deflat64"},
      {L"Shrunk", L"Shrink"},    {L"Imploded", L"Implode"}, {L"Reduced1", L"Reduce1"},
      {L"Reduced2", L"Reduce2"}, {L"Reduced3", L"Reduce3"}, {L"Reduced4", L"Reduce4"},
      {L"Unknown", L"Inconnue"},
  };
  for (const auto& name : kNames)
    if (method == name.library) return name.french;
  return method;  // names of their own: BZip2, LZMA, XZ, Zstd, PPMd...
}

std::wstring ListingLine(const ListingEntry& entry) {
  char numbers[96];
  // The casts make the arguments fit %lu, as uint32_t need not be unsigned long.
  std::snprintf(numbers, sizeof numbers, "%8lu %8lu %4lu%%  %04u-%02u-%02u %02u:%02u  ",
                static_cast<unsigned long>(entry.uncompressed_size),
                static_cast<unsigned long>(entry.compressed_size),
                static_cast<unsigned long>(entry.compression_factor), Low(entry.year),
                Low(entry.month), Low(entry.day), Low(entry.hour), Low(entry.minute));
  std::wstring method = MethodInFrench(entry.method);
  // "Stocké" has 6 characters and gets two spaces; a name longer than 8 stays whole and shifts the
  // columns after it.
  if (method.size() < 8) method.append(8 - method.size(), L' ');
  char crc[16];
  std::snprintf(crc, sizeof crc, "  %08lx  ", static_cast<unsigned long>(entry.crc32));
  return Widen(numbers) + method + Widen(crc) + (entry.encrypted ? L"*" : L"") + entry.name + L"\n";
}

}  // namespace nimbal_unzip
