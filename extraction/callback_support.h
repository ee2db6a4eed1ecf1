#pragma once
// Helpers shared by the library's callbacks.
#include <cstdint>

namespace nimbal {

// The run's 16-bit counters stop at their largest value.
inline void CountUpTo32767(int16_t& counter) {
  if (counter != INT16_MAX) ++counter;
}

}  // namespace nimbal
