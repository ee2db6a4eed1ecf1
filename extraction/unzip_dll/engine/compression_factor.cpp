#include "engine/compression_factor.h"

namespace unzip {
namespace {

// q * whole + r, with r < whole, kept as a multiple of `saved` grows:
// 100 * saved overflows 64 bits once sizes pass about 1.8e17.
struct Quotient {
  uint64_t q = 0;
  uint64_t r = 0;
};

// Adds `part` (< whole) to the remainder, carrying into the quotient.
void Add(Quotient& x, uint64_t part, uint64_t whole) {
  if (x.r >= whole - part) {
    x.r -= whole - part;
    ++x.q;
  } else {
    x.r += part;
  }
}

}  // namespace

uint32_t CompressionFactor(uint64_t uncompressed, uint64_t compressed) {
  if (uncompressed == 0 || compressed >= uncompressed) return 0;
  const uint64_t saved = uncompressed - compressed;
  // 100 = 0b1100100, most significant bit first: double, then add.
  Quotient x;
  for (int bit = 6; bit >= 0; --bit) {
    x.q *= 2;
    Add(x, x.r, uncompressed);
    if ((100u >> bit) & 1u) Add(x, saved, uncompressed);
  }
  return static_cast<uint32_t>(x.q);
}

}  // namespace unzip
