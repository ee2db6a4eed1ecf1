#pragma once
// The SHA-1 block function alone, so that PBKDF2 can start each HMAC from
// precomputed pad states: system libraries only offer whole HMACs, whose
// setup costs more than the two blocks each round needs.
#include <array>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NIMBAL_SHA_NI_PATH 1
#else
#define NIMBAL_SHA_NI_PATH 0
#endif

namespace unzip::crypto {

using Sha1State = std::array<uint32_t, 5>;
// A 64-byte block as sixteen big-endian words, already decoded: PBKDF2
// feeds digests back as words, and never goes through bytes in its loop.
using Sha1Block = std::array<uint32_t, 16>;

inline constexpr Sha1State kSha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                           0xc3d2e1f0};

using Sha1CompressFunction = void (*)(Sha1State& state, const Sha1Block& block);

void Sha1CompressPortable(Sha1State& state, const Sha1Block& block);

#if NIMBAL_SHA_NI_PATH
// Only on a CPU with the SHA extensions (CpuHasShaNi).
void Sha1CompressShaNi(Sha1State& state, const Sha1Block& block);
bool CpuHasShaNi();
#endif

// The fastest block function this CPU runs.
Sha1CompressFunction Sha1Compressor();

}  // namespace unzip::crypto
