#include "crypto/sha1_compress.h"

#if NIMBAL_X86_SHA1_PATHS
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

template <std::size_t kLanes>
struct Lanes {
  __m128i abcd[kLanes];
  // The state before the last four rounds, from which the next e comes.
  __m128i previous[kLanes];
  // Words 4g..4g+3 of the schedule for group g, in a ring of four.
  __m128i msg[kLanes][4];
};

// Four rounds of every lane; past group 3 the schedule's next four words
// are made from the four groups before.
template <int kStage, std::size_t kLanes>
NIMBAL_SHA_TARGET inline void Group(int g, Lanes<kLanes>& s) {
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    __m128i(&msg)[4] = s.msg[lane];
    __m128i& m = msg[g & 3];
    if (g >= 4) {
      m = _mm_sha1msg2_epu32(
          _mm_xor_si128(_mm_sha1msg1_epu32(m, msg[(g + 1) & 3]), msg[(g + 2) & 3]),
          msg[(g + 3) & 3]);
    }
    const __m128i e = _mm_sha1nexte_epu32(s.previous[lane], m);
    s.previous[lane] = s.abcd[lane];
    s.abcd[lane] = _mm_sha1rnds4_epu32(s.abcd[lane], e, kStage);
  }
}

template <std::size_t kLanes>
NIMBAL_SHA_TARGET void CompressLanes(std::span<Sha1State> states,
                                     std::span<const Sha1Block> blocks) {
  Lanes<kLanes> s;
  __m128i abcd_start[kLanes];
  __m128i e_start[kLanes];
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    abcd_start[lane] = Words(states[lane].data());
    e_start[lane] = _mm_set_epi32(static_cast<int>(states[lane][4]), 0, 0, 0);
    for (std::size_t i = 0; i < 4; ++i) s.msg[lane][i] = Words(&blocks[lane][4 * i]);
    s.abcd[lane] = abcd_start[lane];
    s.previous[lane] = s.abcd[lane];
    s.abcd[lane] =
        _mm_sha1rnds4_epu32(s.abcd[lane], _mm_add_epi32(e_start[lane], s.msg[lane][0]), 0);
  }
  for (int g = 1; g < 5; ++g) Group<0>(g, s);
  for (int g = 5; g < 10; ++g) Group<1>(g, s);
  for (int g = 10; g < 15; ++g) Group<2>(g, s);
  for (int g = 15; g < 20; ++g) Group<3>(g, s);

  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    const __m128i e = _mm_sha1nexte_epu32(s.previous[lane], e_start[lane]);
    const __m128i abcd = _mm_add_epi32(s.abcd[lane], abcd_start[lane]);
    Sha1State& state = states[lane];
    state[0] = static_cast<uint32_t>(_mm_extract_epi32(abcd, 3));
    state[1] = static_cast<uint32_t>(_mm_extract_epi32(abcd, 2));
    state[2] = static_cast<uint32_t>(_mm_extract_epi32(abcd, 1));
    state[3] = static_cast<uint32_t>(_mm_extract_epi32(abcd, 0));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
  }
}

}  // namespace

NIMBAL_SHA_TARGET void Sha1CompressShaNi(std::span<Sha1State> states,
                                         std::span<const Sha1Block> blocks) {
  switch (states.size()) {
    case 1:
      return CompressLanes<1>(states, blocks);
    case 2:
      return CompressLanes<2>(states, blocks);
    case 3:
      return CompressLanes<3>(states, blocks);
    default:
      return CompressLanes<4>(states, blocks);
  }
}

}  // namespace unzip::crypto
#endif
