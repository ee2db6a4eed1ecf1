#include "codecs/xz/crc64.h"

#include <array>
#include <cstring>

#include "codecs/shared/clmul_fold.h"
#include "support/crc_table.h"
#include "support/little_endian.h"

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

#if NIMBAL_CRC_CLMUL
// x^n modulo the polynomial, bit-reflected: x^0 is the top bit.
constexpr uint64_t PowerOfX(unsigned n) {
  uint64_t v = uint64_t{1} << 63;
  for (; n > 0; --n) v = (v >> 1) ^ ((v & 1) ? kPolynomial : 0);
  return v;
}

// A 16-byte lane carried `bits` further: its first eight bytes times
// x^(bits + 63), its last eight times x^(bits - 1) (the reflected product
// comes out one bit short).
NIMBAL_CLMUL_TARGET inline __m128i FoldConstants(unsigned bits) {
  return _mm_set_epi64x(static_cast<long long>(PowerOfX(bits - 1)),
                        static_cast<long long>(PowerOfX(bits + 63)));
}

// Folds `left` bytes (at least 64, a multiple of 16) into one lane that
// leaves the register where the whole would; the table finishes it.
NIMBAL_CLMUL_TARGET uint64_t FoldBy64(uint64_t crc, const uint8_t* p, size_t left) {
  const __m128i by512 = FoldConstants(512);
  const __m128i by128 = FoldConstants(128);
  __m128i first = _mm_xor_si128(clmul::Load(p), _mm_set_epi64x(0, static_cast<long long>(crc)));
  __m128i x1 = clmul::FoldToLane(first, p, left, by512, by128);
  std::array<uint8_t, 16> lane;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane.data()), x1);
  return SliceBy8(0, lane.data(), lane.size());
}

#else
constexpr uint64_t (*FoldBy64)(uint64_t, const uint8_t*, size_t) = nullptr;
#endif

}  // namespace

uint64_t UpdateCrc64(uint64_t crc, std::span<const uint8_t> bytes) {
  return UpdateReflectedCrc<uint64_t>(crc, bytes, FoldBy64, SliceBy8);
}

}  // namespace unzip::codecs
