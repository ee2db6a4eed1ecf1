#pragma once
// The SHA-1 block function alone, so that PBKDF2 can start each HMAC from
// precomputed pad states: system libraries only offer whole HMACs, whose
// setup costs more than the two blocks each round needs.
//
// It takes up to four independent blocks at once: one block is a chain of
// dependent rounds that leaves most of the CPU idle, and a derivation has
// that many independent output blocks (four for AES-256) to interleave.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Builds for the SHA extensions and SSE2, chosen at run time (any x86 CPU
// runs the binary).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NIMBAL_X86_SHA1_PATHS 1
#else
#define NIMBAL_X86_SHA1_PATHS 0
#endif

namespace unzip::crypto {

using Sha1State = std::array<uint32_t, 5>;
// A 64-byte block as sixteen big-endian words, already decoded: PBKDF2
// feeds digests back as words, and never goes through bytes in its loop.
using Sha1Block = std::array<uint32_t, 16>;

inline constexpr Sha1State kSha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                           0xc3d2e1f0};
inline constexpr std::size_t kMaxSha1Lanes = 4;

// Compresses blocks[i] into states[i]; as many blocks as states, 1 to
// kMaxSha1Lanes.
using Sha1CompressFunction = void (*)(std::span<Sha1State> states,
                                      std::span<const Sha1Block> blocks);

void Sha1CompressPortable(std::span<Sha1State> states, std::span<const Sha1Block> blocks);

#if NIMBAL_X86_SHA1_PATHS
// Only on a CPU with the SHA extensions (CpuHasShaNi).
void Sha1CompressShaNi(std::span<Sha1State> states, std::span<const Sha1Block> blocks);
bool CpuHasShaNi();
// Only with SSE2 (CpuHasSse2); one block alone goes to the portable code.
void Sha1CompressSse2(std::span<Sha1State> states, std::span<const Sha1Block> blocks);
bool CpuHasSse2();
#endif

// The fastest block function this CPU runs.
Sha1CompressFunction Sha1Compressor();

}  // namespace unzip::crypto
