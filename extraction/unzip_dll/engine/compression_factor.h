#pragma once
// The listing's "per cent saved by compression".
#include <cstdint>

namespace unzip {

// 0..100, rounded down; 0 when nothing was saved. Exact for every pair of
// 64-bit sizes: archives may declare anything.
uint32_t CompressionFactor(uint64_t uncompressed, uint64_t compressed);

}  // namespace unzip
