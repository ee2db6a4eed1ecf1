#include "listing.h"

#include <cstdio>

namespace nimbal_unzip {
namespace {

std::wstring Widen(const char* ascii) {
  return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

// Date and time parts travel in the low half of their slot.
unsigned Low(uint32_t slot) { return slot & 0xFFFFu; }

}  // namespace

std::wstring ListingHeader() {
  return L"  Taille   Compr.  Taux  Date       Heure  Méthode   CRC-32    Nom\n";
}

std::wstring ListingLine(const ListingEntry& entry) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%8lu %8lu %4lu%%  %04u-%02u-%02u %02u:%02u  ",
                static_cast<unsigned long>(entry.uncompressed_size),
                static_cast<unsigned long>(entry.compressed_size),
                static_cast<unsigned long>(entry.compression_factor), Low(entry.year),
                Low(entry.month), Low(entry.day), Low(entry.hour), Low(entry.minute));
  std::wstring method = entry.method;
  if (method.size() < 8) method.append(8 - method.size(), L' ');
  char crc[16];
  std::snprintf(crc, sizeof crc, "  %08lx  ", static_cast<unsigned long>(entry.crc32));
  return Widen(numbers) + method + Widen(crc) + (entry.encrypted ? L"*" : L"") + entry.name + L"\n";
}

}  // namespace nimbal_unzip
