#include "sha1_compress.h"

#if NIMBAL_SHA_NI_PATH
#include <immintrin.h>

// Only this file is built for the SHA extensions; Sha1Compressor calls it
// after asking the CPU.
#define NIMBAL_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace unzip::crypto {
namespace {

// Four words in one register, the first in the highest lane as the SHA
// instructions expect.
NIMBAL_SHA_TARGET inline __m128i Words(const uint32_t* w) {
  return _mm_set_epi32(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]),
                       static_cast<int>(w[3]));
}

// Four rounds; `msg` holds words 4g..4g+3 of the schedule, made from the
// four before them once g passes 3. `previous` keeps the state before the
// last four rounds, from which the next group's e is taken.
template <int kStage>
NIMBAL_SHA_TARGET inline void Group(int g, __m128i& abcd, __m128i& previous, __m128i (&msg)[4]) {
  __m128i& m = msg[g & 3];
  if (g >= 4) {
    m = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m, msg[(g + 1) & 3]), msg[(g + 2) & 3]),
                           msg[(g + 3) & 3]);
  }
  const __m128i e = _mm_sha1nexte_epu32(previous, m);
  previous = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, kStage);
}

}  // namespace

NIMBAL_SHA_TARGET void Sha1CompressShaNi(Sha1State& state, const Sha1Block& block) {
  const __m128i abcd_start = Words(state.data());
  const __m128i e_start = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i msg[4] = {Words(&block[0]), Words(&block[4]), Words(&block[8]), Words(&block[12])};

  __m128i abcd = abcd_start;
  __m128i previous = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e_start, msg[0]), 0);
  for (int g = 1; g < 5; ++g) Group<0>(g, abcd, previous, msg);
  for (int g = 5; g < 10; ++g) Group<1>(g, abcd, previous, msg);
  for (int g = 10; g < 15; ++g) Group<2>(g, abcd, previous, msg);
  for (int g = 15; g < 20; ++g) Group<3>(g, abcd, previous, msg);

  const __m128i e = _mm_sha1nexte_epu32(previous, e_start);
  abcd = _mm_add_epi32(abcd, abcd_start);
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), abcd);
  state[0] = lanes[3];
  state[1] = lanes[2];
  state[2] = lanes[1];
  state[3] = lanes[0];
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace unzip::crypto
#endif
