// bzip2 streams from Python's bz2 module in pieces of every size, and the
// ways a damaged stream must fail: headers, block fields, sizes, CRCs and
// early ends.
#include "codecs/bzip2/bzip2_decoder.h"

#include <gtest/gtest.h>

#include "codecs/tests/codec_expectations.h"
#include "codecs/tests/stream_table.h"

namespace unzip::codecs {
namespace {

using testing::Damage;
using testing::LoadStream;

const testing::DecodeFunction Decode = testing::DecodeWith([] { return MakeBzip2Decoder(); });

TEST(Bzip2Decoder, DecodesStreamsInPiecesOfAnySize) {
  testing::ExpectStreamsDecode("bzip2-", Decode);
}

TEST(Bzip2Decoder, RefusesDamagedStreams) {
  const Damage damages[] = {
      {"not bzip2", [](auto& s) { s[2] = 'x'; }, ErrorKind::kFormat},
      {"block size 0", [](auto& s) { s[3] = '0'; }, ErrorKind::kFormat},
      {"block magic", [](auto& s) { s[5] ^= 1; }, ErrorKind::kFormat},
      {"block CRC", [](auto& s) { s[11] ^= 1; }, ErrorKind::kFormat},
      {"randomised block", [](auto& s) { s[14] |= 0x80; }, ErrorKind::kUnsupported},
      {"origin past the block", [](auto& s) { s[14] |= 0x7f; }, ErrorKind::kFormat},
      {"no symbol in use", [](auto& s) { s[17] = 0, s[18] = 0; }, ErrorKind::kFormat},
      {"stream CRC", [](auto& s) { s[s.size() - 2] ^= 0x10; }, ErrorKind::kFormat},
      {"cut after the header", [](auto& s) { s.resize(4); }, ErrorKind::kFormat},
      {"cut in the end record", [](auto& s) { s.resize(s.size() - 3); }, ErrorKind::kFormat},
      {"empty", [](auto& s) { s.clear(); }, ErrorKind::kFormat},
  };
  testing::ExpectEachRefused(LoadStream("bzip2-one-9").stream, damages, Decode);
  // The end record without its CRC: the missing bits must not read as a
  // matching zero CRC.
  auto empty = LoadStream("bzip2-empty-9").stream;
  EXPECT_TRUE(Decode(std::span(empty).first(10), 1 << 16, 1 << 16).truncated);
  // A level 9 block declared as level 1 holds more than the level allows.
  auto text = LoadStream("bzip2-text-9").stream;
  text[3] = '1';
  auto decoded = Decode(text, 1 << 16, 1 << 16);
  ASSERT_TRUE(decoded.error.has_value());
  EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat);
}

TEST(Bzip2Decoder, EveryEarlyEndFails) {
  auto stream = LoadStream("bzip2-noise-9").stream;
  for (size_t size = 0; size < stream.size(); size += 1 + size / 4) {
    auto decoded = Decode(std::span(stream).first(size), 509, 1 << 16);
    EXPECT_FALSE(decoded.ok()) << size;
    EXPECT_TRUE(decoded.truncated || decoded.error->kind == ErrorKind::kFormat) << size;
  }
}

}  // namespace
}  // namespace unzip::codecs
