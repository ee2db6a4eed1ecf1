// Implode streams of our writer (each read by 7-Zip when made) for both
// windows and tree counts, in pieces of any size, and damaged trees.
#include "codecs/legacy/implode_decoder.h"

#include <gtest/gtest.h>

#include "codecs/tests/codec_expectations.h"
#include "codecs/tests/legacy_streams.h"

namespace unzip::codecs {
namespace {

TEST(ImplodeDecoder, DecodesStreamsInPiecesOfAnySize) {
  testing::ExpectLegacyStreamsDecode("implode");
}

TEST(ImplodeDecoder, RefusesDamagedTrees) {
  // implode0: the length tree first (its byte count, then runs of one bit
  // length), then the distance tree.
  auto good = testing::LoadLegacyStream("implode0-text");
  auto decode = [&good](std::span<const uint8_t> stream, size_t in_piece, size_t out_piece) {
    return testing::DecodeLegacy(good, stream, in_piece, out_piece);
  };
  auto count = [](auto& s) -> uint8_t& { return s[0]; };
  const testing::Damage damages[] = {
      // 64 lengths of 1 bit: far too many codes.
      {"over-subscribed",
       [](auto& s) {
         s = {3, 0xf0, 0xf0, 0xf0, 0xf0};
       },
       ErrorKind::kFormat},
      // 64 lengths of 16 bits: most of the code space left unused.
      {"under-subscribed",
       [](auto& s) {
         s = {3, 0xff, 0xff, 0xff, 0xff};
       },
       ErrorKind::kFormat},
      {"runs past 64 symbols", [](auto& s) { s = {4, 0xf5, 0xf5, 0xf5, 0xf5, 0x05}; },
       ErrorKind::kFormat},
      {"runs short of 64 symbols", [&count](auto& s) { --count(s); }, ErrorKind::kFormat},
      {"cut in the trees", [](auto& s) { s.resize(10); }, ErrorKind::kFormat},
      {"empty", [](auto& s) { s.clear(); }, ErrorKind::kFormat},
  };
  testing::ExpectEachRefused(good.stream, damages, decode);
}

TEST(ImplodeDecoder, EveryEarlyEndFails) {
  ExpectEveryEarlyEndTruncated(testing::LoadLegacyStream("implode6-runs"));
}

}  // namespace
}  // namespace unzip::codecs
