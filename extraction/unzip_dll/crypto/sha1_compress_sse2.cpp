/*
 * Runs the SHA-1 block function on up to four independent states and blocks at once, one per
 * 32-bit lane. The entry function turns the input sideways, so that w[i] holds word i of each
 * block and v the five working words, runs four stages of twenty rounds, adds the starting state
 * and writes the lanes back. The stages share v and w and must run in order 0 to 3, since each
 * goes on from what the one before left there.
 */
#include "crypto/sha1_compress.h"

#if NIMBAL_X86_SHA1_PATHS
#include <emmintrin.h>

// For CPUs without the SHA extensions: the blocks side by side in the four
// 32-bit lanes of SSE2 registers, one instruction doing a step of each.
#define NIMBAL_SSE2_TARGET __attribute__((target("sse2")))

namespace unzip::crypto {
namespace {

// SSE2 has no rotate instruction, so two shifts are joined; kBits must lie between 1 and 31.
template <int kBits>
NIMBAL_SSE2_TARGET inline __m128i Rotl(__m128i x) {
  return _mm_or_si128(_mm_slli_epi32(x, kBits), _mm_srli_epi32(x, 32 - kBits));
}

// Lane 0 lowest.
NIMBAL_SSE2_TARGET inline __m128i Gather(uint32_t lane0, uint32_t lane1, uint32_t lane2,
                                         uint32_t lane3) {
  // _mm_set_epi32 takes the highest lane first, hence the reversed order.
  return _mm_set_epi32(static_cast<int>(lane3), static_cast<int>(lane2), static_cast<int>(lane1),
                       static_cast<int>(lane0));
}

template <int kStage>
NIMBAL_SSE2_TARGET inline void Stage(__m128i (&v)[5], __m128i (&w)[16]) {
  constexpr int kConstants[4] = {0x5a827999, 0x6ed9eba1, static_cast<int>(0x8f1bbcdc),
                                 static_cast<int>(0xca62c1d6)};
  const __m128i k = _mm_set1_epi32(kConstants[kStage]);
  auto& [a, b, c, d, e] = v;
  for (int round = kStage * 20; round < kStage * 20 + 20; ++round) {
    // w is a ring of 16 words: round 16 overwrites w[0] from w[13], w[8], w[2] and the old w[0].
    if (round >= 16) {
      w[round & 15] =
          Rotl<1>(_mm_xor_si128(_mm_xor_si128(w[(round + 13) & 15], w[(round + 8) & 15]),
                                _mm_xor_si128(w[(round + 2) & 15], w[round & 15])));
    }
    __m128i f;
    if constexpr (kStage == 0) {
      // Picks c where b has a one bit and d elsewhere.
      f = _mm_xor_si128(d, _mm_and_si128(b, _mm_xor_si128(c, d)));
    } else if constexpr (kStage == 2) {
      // The majority of b, c and d, bit by bit.
      f = _mm_or_si128(_mm_and_si128(b, c), _mm_and_si128(d, _mm_or_si128(b, c)));
    } else {
      f = _mm_xor_si128(_mm_xor_si128(b, c), d);
    }
    const __m128i t = _mm_add_epi32(_mm_add_epi32(Rotl<5>(a), f),
                                    _mm_add_epi32(_mm_add_epi32(e, k), w[round & 15]));
    e = d;
    d = c;
    c = Rotl<30>(b);
    b = a;
    a = t;
  }
}

}  // namespace

NIMBAL_SSE2_TARGET void Sha1CompressSse2(std::span<Sha1State> states,
                                         std::span<const Sha1Block> blocks) {
  // One block alone would leave three lanes idle.
  if (states.size() == 1) return Sha1CompressPortable(states, blocks);
  const std::size_t lanes = states.size();
  // Unused lanes repeat the first block; their results are dropped.
  std::size_t from[4];
  // Two lanes give from = {0, 1, 0, 0}, so no index passes the end of the spans.
  for (std::size_t lane = 0; lane < 4; ++lane) from[lane] = lane < lanes ? lane : 0;
  __m128i w[16];
  __m128i v[5];
  __m128i start[5];
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = Gather(blocks[from[0]][i], blocks[from[1]][i], blocks[from[2]][i], blocks[from[3]][i]);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    start[i] = v[i] =
        Gather(states[from[0]][i], states[from[1]][i], states[from[2]][i], states[from[3]][i]);
  }
  Stage<0>(v, w);
  Stage<1>(v, w);
  Stage<2>(v, w);
  Stage<3>(v, w);
  for (std::size_t i = 0; i < 5; ++i) {
    alignas(16) uint32_t words[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_add_epi32(v[i], start[i]));
    for (std::size_t lane = 0; lane < lanes; ++lane) states[lane][i] = words[lane];
  }
}

bool CpuHasSse2() {
  static const bool sse2 = __builtin_cpu_supports("sse2");
  return sse2;
}

}  // namespace unzip::crypto
#endif
