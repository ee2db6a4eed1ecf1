#include "sha1_compress.h"

#include <bit>

namespace unzip::crypto {
namespace {

// One of the four 20-round stages, its function and constant fixed so that
// the compiler unrolls it without a branch per round.
template <int kStage>
inline void Stage(uint32_t (&v)[5], Sha1Block& w) {
  constexpr uint32_t kConstants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};
  auto& [a, b, c, d, e] = v;
  for (int round = kStage * 20; round < kStage * 20 + 20; ++round) {
    if (round >= 16) {  // the schedule needs only the last sixteen words
      w[round & 15] = std::rotl(
          w[(round + 13) & 15] ^ w[(round + 8) & 15] ^ w[(round + 2) & 15] ^ w[round & 15], 1);
    }
    uint32_t f;
    if constexpr (kStage == 0) {
      f = d ^ (b & (c ^ d));
    } else if constexpr (kStage == 2) {
      f = (b & c) | (d & (b | c));
    } else {
      f = b ^ c ^ d;
    }
    const uint32_t t = std::rotl(a, 5) + f + e + kConstants[kStage] + w[round & 15];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
}

}  // namespace

void Sha1CompressPortable(Sha1State& state, const Sha1Block& block) {
  Sha1Block w = block;
  uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  Stage<0>(v, w);
  Stage<1>(v, w);
  Stage<2>(v, w);
  Stage<3>(v, w);
  for (int i = 0; i < 5; ++i) state[i] += v[i];
}

#if NIMBAL_SHA_NI_PATH
bool CpuHasShaNi() {
  static const bool sha = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
  return sha;
}
#endif

Sha1CompressFunction Sha1Compressor() {
#if NIMBAL_SHA_NI_PATH
  if (CpuHasShaNi()) return Sha1CompressShaNi;
#endif
  return Sha1CompressPortable;
}

}  // namespace unzip::crypto
