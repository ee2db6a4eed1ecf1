/*
 * Compresses one to four independent SHA-1 blocks in portable C++ and picks the block function
 * suited to the CPU. Sha1CompressPortable turns the number of states into a template argument;
 * CompressLanes then runs four stages of 20 rounds on local copies and adds the result to the
 * caller's states. Sha1Compressor tries the SHA extensions first, then SSE2, then this code.
 */
#include "crypto/sha1_compress.h"

#include <bit>

#if NIMBAL_X86_SHA1_PATHS
#include <cpuid.h>
#endif

namespace unzip::crypto {
namespace {

// One of the four 20-round stages over kLanes blocks, its function and
// constant fixed so that the compiler unrolls it without a branch per round.
template <int kStage, std::size_t kLanes>
inline void Stage(std::array<Sha1State, kLanes>& v, std::array<Sha1Block, kLanes>& w) {
  constexpr uint32_t kConstants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};
  for (int round = kStage * 20; round < kStage * 20 + 20; ++round) {
    // Lanes advance together, round by round, so the CPU can overlap their otherwise dependent
    // chains.
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      auto& [a, b, c, d, e] = v[lane];
      Sha1Block& x = w[lane];
      if (round >= 16) {  // the schedule needs only the last sixteen words
        // The indexes wrap modulo 16: +13, +8 and +2 reach 3, 8 and 14 words back. Round 16
        // combines words 13, 8, 2 and 0 and overwrites word 0, the oldest.
        x[round & 15] = std::rotl(
            x[(round + 13) & 15] ^ x[(round + 8) & 15] ^ x[(round + 2) & 15] ^ x[round & 15], 1);
      }
      uint32_t f;
      if constexpr (kStage == 0) {
        // Picks c where a bit of b is set and d where it is clear.
        f = d ^ (b & (c ^ d));
      } else if constexpr (kStage == 2) {
        // The majority of b, c and d, bit by bit.
        f = (b & c) | (d & (b | c));
      } else {
        f = b ^ c ^ d;
      }
      const uint32_t t = std::rotl(a, 5) + f + e + kConstants[kStage] + x[round & 15];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = t;
    }
  }
}

template <std::size_t kLanes>
void CompressLanes(std::span<Sha1State> states, std::span<const Sha1Block> blocks) {
  // Working copies: the stages overwrite the schedule, and the starting states are still needed
  // for the final addition.
  std::array<Sha1Block, kLanes> w;
  std::array<Sha1State, kLanes> v;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    w[lane] = blocks[lane];
    v[lane] = states[lane];
  }
  Stage<0>(v, w);
  Stage<1>(v, w);
  Stage<2>(v, w);
  Stage<3>(v, w);
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    for (std::size_t i = 0; i < 5; ++i) states[lane][i] += v[lane][i];
  }
}

}  // namespace

void Sha1CompressPortable(std::span<Sha1State> states, std::span<const Sha1Block> blocks) {
  switch (states.size()) {
    case 1:
      return CompressLanes<1>(states, blocks);
    case 2:
      return CompressLanes<2>(states, blocks);
    case 3:
      return CompressLanes<3>(states, blocks);
    // Stands for four lanes; callers must pass 1 to kMaxSha1Lanes states.
    default:
      return CompressLanes<4>(states, blocks);
  }
}

#if NIMBAL_X86_SHA1_PATHS
// From CPUID itself: not every compiler's __builtin_cpu_supports knows "sha".
bool CpuHasShaNi() {
  // The static initializer queries CPUID once and keeps the answer.
  static const bool sha = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // SSE4.1 is required as well, because the SHA version is built for both.
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_SSE4_1) == 0) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & (1u << 29)) != 0;  // SHA extensions
  }();
  return sha;
}
#endif

Sha1CompressFunction Sha1Compressor() {
#if NIMBAL_X86_SHA1_PATHS
  if (CpuHasShaNi()) return Sha1CompressShaNi;
  if (CpuHasSse2()) return Sha1CompressSse2;
#endif
  return Sha1CompressPortable;
}

}  // namespace unzip::crypto
