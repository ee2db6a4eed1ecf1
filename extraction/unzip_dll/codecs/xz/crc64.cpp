#include "codecs/xz/crc64.h"

#include <array>
#include <cstring>

#include "support/crc_table.h"
#include "support/little_endian.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NIMBAL_CRC64_CLMUL 1
#else
#define NIMBAL_CRC64_CLMUL 0
#endif

namespace unzip::codecs {
namespace {

constexpr uint64_t kPolynomial = 0xc96c5795d7870f42u;
constexpr auto kTables = MakeSliceTables<uint64_t>(kPolynomial, true);

// The register without the inversions, eight bytes a step.
uint64_t SliceBy8(uint64_t crc, const uint8_t* p, size_t left) {
  const auto& t = kTables;
  for (; left >= 8; left -= 8, p += 8) {
    uint64_t v = crc ^ LoadLittle64(p);
    crc = t[7][v & 0xff] ^ t[6][(v >> 8) & 0xff] ^ t[5][(v >> 16) & 0xff] ^ t[4][(v >> 24) & 0xff] ^
          t[3][(v >> 32) & 0xff] ^ t[2][(v >> 40) & 0xff] ^ t[1][(v >> 48) & 0xff] ^ t[0][v >> 56];
  }
  for (; left > 0; --left, ++p) crc = t[0][(crc ^ *p) & 0xff] ^ (crc >> 8);
  return crc;
}

#if NIMBAL_CRC64_CLMUL
// x^n modulo the polynomial, bit-reflected: x^0 is the top bit.
constexpr uint64_t PowerOfX(unsigned n) {
  uint64_t v = uint64_t{1} << 63;
  for (; n > 0; --n) v = (v >> 1) ^ ((v & 1) ? kPolynomial : 0);
  return v;
}

#define NIMBAL_CRC64_TARGET __attribute__((target("pclmul,sse4.1")))

// A 16-byte lane carried `bits` further: its first eight bytes times
// x^(bits + 63), its last eight times x^(bits - 1) (the reflected product
// comes out one bit short), plus the lane it lands on.
NIMBAL_CRC64_TARGET inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

NIMBAL_CRC64_TARGET inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

NIMBAL_CRC64_TARGET inline __m128i FoldConstants(unsigned bits) {
  return _mm_set_epi64x(static_cast<long long>(PowerOfX(bits - 1)),
                        static_cast<long long>(PowerOfX(bits + 63)));
}

// Folds `left` bytes (at least 64, a multiple of 16) into one lane that
// leaves the register where the whole would; the table finishes it.
NIMBAL_CRC64_TARGET uint64_t FoldBy64(uint64_t crc, const uint8_t* p, size_t left) {
  const __m128i by512 = FoldConstants(512);
  const __m128i by128 = FoldConstants(128);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_set_epi64x(0, static_cast<long long>(crc)));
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
  std::array<uint8_t, 16> lane;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane.data()), x1);
  return SliceBy8(0, lane.data(), lane.size());
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#endif

}  // namespace

uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  crc = ~crc;
#if NIMBAL_CRC64_CLMUL
  if (left >= 64 && HasClmul()) {
    size_t folded = left & ~size_t{15};
    crc = FoldBy64(crc, p, folded);
    p += folded;
    left -= folded;
  }
#endif
  return ~SliceBy8(crc, p, left);
}

}  // namespace unzip::codecs
