// bzip2 streams from Python's bz2 module in pieces of every size, and the
// ways a damaged stream must fail: headers, block fields, sizes, CRCs and
// early ends.
#include "bzip2_decoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "decode_all.h"
#include "stream_table.h"

namespace unzip::codecs {
namespace {

using testing::DecodeAll;
using testing::LoadStream;
using testing::LoadStreams;

testing::Decoded Decode(std::span<const uint8_t> stream, size_t in_piece = 1 << 16,
                        size_t out_piece = 1 << 16) {
  auto decoder = MakeBzip2Decoder();
  return DecodeAll(*decoder, stream, in_piece, out_piece);
}

TEST(Bzip2Decoder, DecodesStreamsInPiecesOfAnySize) {
  const std::pair<size_t, size_t> pieces[] = {{1 << 16, 1 << 16}, {1, 7}, {4099, 1}, {1 << 20, 3}};
  for (const auto& stream : LoadStreams("bzip2-")) {
    for (auto [in_piece, out_piece] : pieces) {
      bool tiny_pieces = in_piece < 100 || out_piece < 100;
      if (tiny_pieces && stream.expected.size() > 100000) continue;  // slow, not stronger
      auto decoded = Decode(stream.stream, in_piece, out_piece);
      ASSERT_TRUE(decoded.ok()) << stream.name << " " << in_piece << "/" << out_piece;
      EXPECT_EQ(decoded.bytes, stream.expected) << stream.name;
      EXPECT_EQ(decoded.consumed, stream.stream.size()) << stream.name;
    }
  }
}

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  ErrorKind kind;  // kFormat also stands for an early end
};

TEST(Bzip2Decoder, RefusesDamagedStreams) {
  auto one = LoadStream("bzip2-one-9").stream;
  auto text = LoadStream("bzip2-text-9").stream;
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
  for (const Damage& damage : damages) {
    auto stream = one;
    damage.apply(stream);
    auto decoded = Decode(stream);
    EXPECT_FALSE(decoded.ok()) << damage.what;
    ErrorKind kind = decoded.error ? decoded.error->kind : ErrorKind::kFormat;
    EXPECT_EQ(kind, damage.kind) << damage.what;
  }
  // The end record without its CRC: the missing bits must not read as a
  // matching zero CRC.
  auto empty = LoadStream("bzip2-empty-9").stream;
  EXPECT_TRUE(Decode(std::span(empty).first(10)).truncated);
  // A level 9 block declared as level 1 holds more than the level allows.
  text[3] = '1';
  auto decoded = Decode(text);
  ASSERT_TRUE(decoded.error.has_value());
  EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat);
}

TEST(Bzip2Decoder, EveryEarlyEndFails) {
  auto stream = LoadStream("bzip2-noise-9").stream;
  for (size_t size = 0; size < stream.size(); size += 1 + size / 4) {
    auto decoded = Decode(std::span(stream).first(size), 509);
    EXPECT_FALSE(decoded.ok()) << size;
    EXPECT_TRUE(decoded.truncated || decoded.error->kind == ErrorKind::kFormat) << size;
  }
}

}  // namespace
}  // namespace unzip::codecs
