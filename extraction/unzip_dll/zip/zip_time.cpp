#include "zip/zip_time.h"

#include <ctime>

#include "zip/zip_entry.h"

namespace unzip {

DosDateTime SplitDosDateTime(uint16_t dos_date, uint16_t dos_time) {
  DosDateTime parts;
  parts.year = 1980 + (dos_date >> 9);
  parts.month = (dos_date >> 5) & 0x0f;
  parts.day = dos_date & 0x1f;
  parts.hour = dos_time >> 11;
  parts.minute = (dos_time >> 5) & 0x3f;
  parts.second = (dos_time & 0x1f) * 2;
  return parts;
}

namespace {

int64_t LocalSeconds(uint16_t dos_date, uint16_t dos_time) {
  DosDateTime parts = SplitDosDateTime(dos_date, dos_time);
  std::tm local{};
  local.tm_year = parts.year - 1900;
  local.tm_mon = parts.month - 1;
  local.tm_mday = parts.day;
  local.tm_hour = parts.hour;
  local.tm_min = parts.minute;
  local.tm_sec = parts.second;
  local.tm_isdst = -1;  // let the C library decide for that date
  std::time_t seconds = std::mktime(&local);
  return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}

}  // namespace

int64_t DosTimeToUnix(uint16_t dos_date, uint16_t dos_time) {
  // mktime reads the time zone file at each call, and most entries of an
  // archive share their time.
  thread_local int64_t last_key = -1;
  thread_local int64_t last_seconds = 0;
  int64_t key = int64_t{dos_date} << 16 | dos_time;
  if (key != last_key) {
    last_seconds = LocalSeconds(dos_date, dos_time);
    last_key = key;
  }
  return last_seconds;
}

UnixTime FileTimeToUnix(uint64_t file_time) {
  constexpr uint64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  UnixTime time;
  time.seconds = static_cast<int64_t>(file_time / kTicksPerSecond) - kSecondsFrom1601To1970;
  time.nanoseconds = static_cast<uint32_t>(file_time % kTicksPerSecond) * 100;
  return time;
}

}  // namespace unzip
