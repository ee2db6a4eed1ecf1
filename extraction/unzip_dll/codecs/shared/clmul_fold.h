#pragma once
// Folding data into a CRC register with carry-less multiplication, 64
// bytes a step in four 16-byte lanes, for the CRCs whose polynomial is
// taken bit-reflected (ZIP's CRC-32, xz's CRC-64). Each CRC gives its
// own constants (powers of x modulo its polynomial) and finishes the lane.
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NIMBAL_CRC_CLMUL 1
#else
#define NIMBAL_CRC_CLMUL 0
#endif

#if NIMBAL_CRC_CLMUL
#define NIMBAL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace unzip::codecs::clmul {

// A lane carried forward by the distance `constants` stand for, plus the
// lane it lands on.
NIMBAL_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

NIMBAL_CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `left` bytes at p (at least 64, a multiple of 16) folded into one lane,
// the register already xored into the first: the four lanes step by
// `by512`, then fold into one, and the rest by `by128`.
NIMBAL_CLMUL_TARGET inline __m128i FoldToLane(__m128i first, const uint8_t* p, size_t left,
                                              __m128i by512, __m128i by128) {
  __m128i x1 = first;
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  for (p += 64, left -= 64; left >= 64; p += 64, left -= 64) {
    x1 = Fold(x1, by512, Load(p));
    x2 = Fold(x2, by512, Load(p + 16));
    x3 = Fold(x3, by512, Load(p + 32));
    x4 = Fold(x4, by512, Load(p + 48));
  }
  x1 = Fold(Fold(Fold(x1, by128, x2), by128, x3), by128, x4);
  for (; left >= 16; p += 16, left -= 16) x1 = Fold(x1, by128, Load(p));
  return x1;
}

inline bool Available() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

}  // namespace unzip::codecs::clmul
#endif

namespace unzip::codecs {

// The register inverted around the work: whole 16-byte lanes folded where
// the CPU can, the rest by the CRC's tables.
template <typename T>
T UpdateReflectedCrc(T crc, std::span<const uint8_t> bytes,
                     T (*fold_by_64)(T, const uint8_t*, size_t),
                     T (*slice_by_8)(T, const uint8_t*, size_t)) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  crc = ~crc;
#if NIMBAL_CRC_CLMUL
  if (left >= 64 && clmul::Available()) {
    size_t folded = left & ~size_t{15};
    crc = fold_by_64(crc, p, folded);
    p += folded;
    left -= folded;
  }
#else
  (void)fold_by_64;
#endif
  return ~slice_by_8(crc, p, left);
}

}  // namespace unzip::codecs
