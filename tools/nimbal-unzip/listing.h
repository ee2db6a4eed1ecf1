#pragma once
// The lines --list prints: one per entry the library hands to the listing
// callback, under a header (the library prints the count after them).
#include <cstdint>
#include <string>

namespace nimbal_unzip {

struct ListingEntry {
  uint32_t uncompressed_size = 0;
  uint32_t compressed_size = 0;
  uint32_t compression_factor = 0;  // per cent
  uint32_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
  std::wstring name;
  std::wstring method;
  uint32_t crc32 = 0;
  bool encrypted = false;
};

// Before the entries of each archive.
std::wstring ListingHeader();
// After a listing that showed an encrypted entry.
std::wstring ListingLegend();
// The library's method name in the person's words ("Stored": "Stocké").
std::wstring MethodInFrench(const std::wstring& method);
// E.g. "    1234      567   54%  2023-03-05 09:07  Deflated  0badcafe  *dir/name"
// ('*' before the name of an encrypted entry). Ends with a line end.
std::wstring ListingLine(const ListingEntry& entry);

}  // namespace nimbal_unzip
