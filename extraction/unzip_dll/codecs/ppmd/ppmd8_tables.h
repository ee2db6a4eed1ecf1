#pragma once
// The fixed tables of PPMd variant I: block sizes of the sub-allocator and
// the buckets that pick an adaptive probability from a context's shape.
#include <array>
#include <cstdint>

namespace unzip::codecs::ppmd8 {

// Free blocks come in 38 sizes, from 1 to 128 units of 12 bytes.
constexpr unsigned kSizeClasses = 38;
constexpr unsigned kMaxBlockUnits = 128;
constexpr uint32_t kUnitSize = 12;

struct Tables {
  std::array<uint8_t, kSizeClasses> class_units{};    // units of each size class
  std::array<uint8_t, kMaxBlockUnits> units_class{};  // smallest class holding n+1 units
  std::array<uint8_t, 256> suffix_bucket{};           // by the suffix's symbol count - 1
  std::array<uint8_t, 260> count_bucket{};            // by symbol count or frequency
};

constexpr Tables MakeTables() {
  Tables t;
  unsigned units = 0;
  for (unsigned c = 0; c < kSizeClasses; ++c) {
    unsigned step = c >= 12 ? 4 : (c >> 2) + 1;
    for (; step > 0; --step) t.units_class[units++] = static_cast<uint8_t>(c);
    t.class_units[c] = static_cast<uint8_t>(units);
  }
  t.suffix_bucket[0] = 0;
  t.suffix_bucket[1] = 2;
  for (unsigned n = 2; n < 256; ++n) t.suffix_bucket[n] = n < 11 ? 4 : 6;
  unsigned n = 0;
  for (; n < 5; ++n) t.count_bucket[n] = static_cast<uint8_t>(n);
  // Buckets widen by one every time: 1 value, 2, 3, ...
  for (unsigned bucket = n, left = 1; n < t.count_bucket.size(); ++n) {
    t.count_bucket[n] = static_cast<uint8_t>(bucket);
    if (--left == 0) left = ++bucket - 4;
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

}  // namespace unzip::codecs::ppmd8
