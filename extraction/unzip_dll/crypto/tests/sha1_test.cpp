/*
 * Tests the SHA-1 block functions directly and through Sha1Stream. Compressors lists the ones that
 * can run on this machine, and both tests loop over that list. One compares whole digests with
 * known answers for several ways of cutting the message; the other compares multi-lane calls with
 * the portable function run on one lane at a time.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/primitives.h"
#include "crypto/sha1_compress.h"
#include "crypto/sha1_stream.h"
#include "crypto/tests/test_bytes.h"

namespace unzip::crypto {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::FromText;
using testing::Repeat;

struct Compressor {
  const char* name;
  Sha1CompressFunction function;
};

// Every block function this CPU can run, so each is checked here and not
// only the one Sha1Compressor picks.
std::vector<Compressor> Compressors() {
  std::vector<Compressor> all = {{"portable", Sha1CompressPortable}};
#if NIMBAL_X86_SHA1_PATHS
  // The CPU is asked first, because running an instruction it lacks would end the test program
  // with an illegal-instruction fault.
  if (CpuHasShaNi()) all.push_back({"SHA-NI", Sha1CompressShaNi});
  if (CpuHasSse2()) all.push_back({"SSE2", Sha1CompressSse2});
#endif
  return all;
}

Bytes DigestBytes(const Sha1State& state) {
  Bytes out;
  for (uint32_t word : state) {
    // The digest is the state words written highest byte first.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
  }
  return out;
}

// FIPS 180 examples, and lengths on each side of the padding boundary.
struct HashCase {
  Bytes message;
  const char* digest;
};
// 56 bytes is the shortest length whose padding needs an extra block. A million bytes are exactly
// 15625 blocks, so there the padding fills a block of its own.
std::vector<HashCase> HashCases() {
  return {
      {{}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {FromText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {FromText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Repeat('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
}

TEST(Sha1Stream, KnownAnswersWithEachBlockFunctionWholeAndInPieces) {
  for (const Compressor& compressor : Compressors()) {
    SCOPED_TRACE(compressor.name);
    for (const HashCase& c : HashCases()) {
      for (std::size_t piece : {std::size_t{1}, std::size_t{63}, c.message.size()}) {
        // A piece of 0 comes from the empty message and is already covered by the other sizes;
        // single bytes are skipped for the million-byte message to save time.
        if (piece == 0 || (piece == 1 && c.message.size() > 1000)) continue;
        Sha1Stream stream(compressor.function);
        for (std::size_t at = 0; at < c.message.size(); at += piece) {
          stream.Update({c.message.data() + at, std::min(piece, c.message.size() - at)});
        }
        EXPECT_EQ(DigestBytes(stream.Finish()), FromHex(c.digest))
            << c.digest << " in pieces of " << piece;
      }
    }
  }
}

// Each lane count against one block at a time, on random states and blocks:
// a lane must not see another's words, whatever the function.
TEST(Sha1Compress, LanesMatchSingleBlocksWithEachBlockFunction) {
  // The fixed seed gives the same states and blocks on each run, so a failing trial can be
  // repeated.
  std::mt19937 random(2026);
  for (const Compressor& compressor : Compressors()) {
    SCOPED_TRACE(compressor.name);
    for (int trial = 0; trial < 300; ++trial) {
      // Runs through 1 to kMaxSha1Lanes in turn, so partly filled calls are tested as often as
      // full ones.
      const std::size_t lanes = 1 + trial % kMaxSha1Lanes;
      std::array<Sha1State, kMaxSha1Lanes> states;
      std::array<Sha1Block, kMaxSha1Lanes> blocks;
      for (Sha1State& state : states) {
        for (uint32_t& word : state) word = random();
      }
      for (Sha1Block& block : blocks) {
        for (uint32_t& word : block) word = random();
      }
      // Copied before the call under test, since the block functions overwrite the states they are
      // given.
      std::array<Sha1State, kMaxSha1Lanes> expected = states;
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        Sha1CompressPortable({&expected[lane], 1}, {&blocks[lane], 1});
      }
      compressor.function({states.data(), lanes}, {blocks.data(), lanes});
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        ASSERT_EQ(states[lane], expected[lane]) << "trial " << trial << ", lane " << lane;
      }
    }
  }
}

}  // namespace
}  // namespace unzip::crypto
