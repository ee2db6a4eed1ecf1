/*
 * Keeps the counts behind the progress line and turns them into French text. AddToTotal fills the
 * total beforehand, then Announce and SetProcessed move the done amount, and Line reads them
 * without changing anything.
 */
#include "progress.h"

#include <algorithm>

namespace nimbal_unzip {

void Progress::AddToTotal(uint64_t bytes) {
  ++total_files_;
  total_bytes_ += bytes;
}

void Progress::Announce(uint64_t bytes) {
  done_bytes_ += current_bytes_;
  current_bytes_ = bytes;
  ++announced_files_;
}

std::wstring Progress::Line() const {
  std::wstring line = L"Fichier " + std::to_wstring(announced_files_);
  const bool has_total = total_files_ > 0;
  if (has_total) line += L" sur " + std::to_wstring(total_files_);
  // The larger count wins, since either may lag; with a total, the cap below keeps the line from
  // passing 100 %.
  uint64_t done = std::max(done_bytes_, processed_bytes_);
  if (has_total) done = std::min(done, total_bytes_);
  line += L", " + FormatBytes(done);
  if (has_total) {
    line += L" sur " + FormatBytes(total_bytes_);
    const uint64_t percent = total_bytes_ == 0 ? 100 : done * 100 / total_bytes_;
    line += L" (" + std::to_wstring(percent) + L" %)";
  }
  return line;
}

std::wstring FormatBytes(uint64_t bytes) {
  static const wchar_t* const kUnits[] = {L"ko", L"Mo", L"Go", L"To"};
  if (bytes < 1024) return std::to_wstring(bytes) + L" octets";
  // Tenths of a unit, rounded down so that a total is never overstated.
  uint64_t tenths = bytes * 10 / 1024;
  int unit = 0;
  // 1536 bytes give 15 tenths, "1,5 ko"; 1048576 give 10240, divided once into 10: "1,0 Mo". Past
  // To the number just grows.
  while (tenths >= 10240 && unit < 3) {
    tenths /= 1024;
    ++unit;
  }
  return std::to_wstring(tenths / 10) + L"," + std::to_wstring(tenths % 10) + L" " + kUnits[unit];
}

}  // namespace nimbal_unzip
