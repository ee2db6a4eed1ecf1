#include "codecs/shared/crc32.h"

#include "codecs/shared/clmul_fold.h"
#include "support/crc_table.h"
#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

// Without carry-less multiplication, slicing by eight.
constexpr const auto& kTables = kZipCrcSlices;

uint32_t SliceBy8(uint32_t crc, const uint8_t* p, size_t left) {
  for (; left >= 8; left -= 8, p += 8) {
    uint32_t low = LoadLittle32(p) ^ crc;
    uint32_t high = LoadLittle32(p + 4);
    crc = kTables[7][low & 0xff] ^ kTables[6][(low >> 8) & 0xff] ^ kTables[5][(low >> 16) & 0xff] ^
          kTables[4][low >> 24] ^ kTables[3][high & 0xff] ^ kTables[2][(high >> 8) & 0xff] ^
          kTables[1][(high >> 16) & 0xff] ^ kTables[0][high >> 24];
  }
  for (; left > 0; --left, ++p) crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xff];
  return crc;
}

#if NIMBAL_CRC_CLMUL
// Carry-less multiplication folds 64 bytes at a time, four 16-byte lanes
// each multiplied by x^512 (modulo the polynomial), then the lanes into
// one and the last 128 bits down to 32 (Barrett reduction). The constants
// are those powers of x modulo the polynomial, bit-reflected.
// `left` is at least 64 and a multiple of 16.
NIMBAL_CLMUL_TARGET uint32_t FoldBy64(uint32_t crc, const uint8_t* p, size_t left) {
  const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i by64 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i first = _mm_xor_si128(clmul::Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = clmul::FoldToLane(first, p, left, by512, by128);

  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by128, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), by64, 0x00));
  __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  __m128i product = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, product), 1));
}

#else
constexpr uint32_t (*FoldBy64)(uint32_t, const uint8_t*, size_t) = nullptr;
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return UpdateReflectedCrc<uint32_t>(crc, bytes, FoldBy64, SliceBy8);
}

}  // namespace unzip::codecs
