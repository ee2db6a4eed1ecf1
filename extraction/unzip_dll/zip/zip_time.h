#pragma once
// Conversions of the archive's three kinds of time to seconds since
// 1970-01-01 UTC.
#include <cstdint>

namespace unzip {

// DOS date and time are the local time of the machine that wrote them; we
// read them as this machine's local time, as every extractor does.
int64_t DosTimeToUnix(uint16_t dos_date, uint16_t dos_time);

struct UnixTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};

// NTFS FILETIME: 100-nanosecond ticks since 1601-01-01 UTC.
UnixTime FileTimeToUnix(uint64_t file_time);

}  // namespace unzip
