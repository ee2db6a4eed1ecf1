// The Zstandard decoder on frames of the zstd tool (every block and
// literals type, windows from 1 KiB to 16 MiB, several frames with
// skippable ones between), fed in pieces of any size; then a table of
// hand-made and damaged frames.
#include "codecs/zstd/zstd_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codecs/tests/piecewise_decode.h"
#include "test_support/read_file.h"

namespace unzip::codecs {
namespace {

using testing::Feeding;
using Decoded = testing::PiecewiseResult;
using nimbal::testing::ReadWholeFile;

const std::filesystem::path kFrames = UNZIP_ZSTD_FRAMES_DIR;

// A list that cannot be opened gives no names and no error; the count check in the test that uses
// it catches this.
std::vector<std::string> FrameNames() {
  std::ifstream list(kFrames / "list.txt");
  std::vector<std::string> names;
  for (std::string name; std::getline(list, name);) names.push_back(name);
  return names;
}

Decoded Decode(const std::string& input, size_t in_piece = 1 << 16, size_t out_piece = 1 << 16) {
  ZstdDecoder decoder;
  return testing::DecodeInPieces(decoder, testing::Bytes(input), in_piece, out_piece,
                                 Feeding::kWaitsForInput);
}

TEST(ZstdDecoderTest, DecodesTheToolsFramesWhateverThePieceSizes) {
  const auto names = FrameNames();
  ASSERT_GE(names.size(), 20u);
  for (const std::string& name : names) {
    const std::string frame = ReadWholeFile(kFrames / (name + ".zst"));
    const std::string expected = ReadWholeFile(kFrames / (name + ".out"));
    // Byte-sized pieces only where they stay quick under the sanitizers.
    std::vector<std::pair<size_t, size_t>> pieces = {{1 << 16, 1 << 16}, {1000, 4093}};
    // The two pairs above run on every frame, the others only on small ones: a frame under 5000
    // bytes that decodes to fewer than 300000 runs with all five.
    if (expected.size() < 300000) pieces.insert(pieces.end(), {{7, 4093}, {100000, 1}});
    if (frame.size() < 5000) pieces.emplace_back(1, 1);
    for (auto [in_piece, out_piece] : pieces) {
      Decoded decoded = Decode(frame, in_piece, out_piece);
      EXPECT_TRUE(decoded.ok()) << name << " " << in_piece << "/" << out_piece;
      // Compared inside EXPECT_TRUE, so a mismatch prints the name and the piece sizes, not both
      // contents in full.
      EXPECT_TRUE(decoded.text() == expected) << name << " " << in_piece << "/" << out_piece;
    }
  }
}

TEST(ZstdDecoderTest, EveryCutOfAFrameIsTruncated) {
  const std::string frame = ReadWholeFile(kFrames / "checksum_100.zst");
  ASSERT_GT(frame.size(), 20u);
  // Size 0 is included: input in which no frame has begun is truncated, not an empty success.
  for (size_t size = 0; size < frame.size(); ++size) {
    EXPECT_TRUE(Decode(frame.substr(0, size)).truncated) << size;
  }
}

TEST(ZstdDecoderTest, AWrongChecksumIsDamage) {
  std::string frame = ReadWholeFile(kFrames / "checksum_100.zst");
  ASSERT_FALSE(frame.empty());
  // The content checksum is the last field of a frame, so all the data still decodes and only the
  // final comparison can fail.
  frame.back() ^= 1;
  Decoded decoded = Decode(frame);
  ASSERT_TRUE(decoded.error.has_value());
  EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat);
}

// Hand-made frames: magic, then `header` (descriptor and fields), then
// `blocks`.
std::string Frame(const std::string& header, const std::string& blocks) {
  return std::string("\x28\xb5\x2f\xfd", 4) + header + blocks;
}

// The header is 24 bits, low byte first: bit 0 marks the last block, bits 1 and 2 hold the type,
// the rest the size. For RawHello that is 5 << 3 | 1 = 41, the bytes 0x29, 0, 0. `size` is written
// as given, not checked against `content`: in an RLE block it counts the repeats of the single
// content byte, so 4 with "z" stands for "zzzz".
std::string Block(bool last, int type, uint32_t size, const std::string& content) {
  const uint32_t header = (size << 3) | (static_cast<uint32_t>(type) << 1) | (last ? 1 : 0);
  return std::string{static_cast<char>(header), static_cast<char>(header >> 8),
                     static_cast<char>(header >> 16)} +
         content;
}

std::string RawHello() { return Block(true, 0, 5, "hello"); }

struct Case {
  const char* what;
  std::string input;
  std::string outcome;  // "ok:DATA", "truncated", "damaged", or the refusal's message
};

TEST(ZstdDecoderTest, HandMadeAndMalformedFrames) {
  using namespace std::string_literals;
  // The `s` literals keep their zero bytes, where a plain literal would end at the first one. The
  // window limit is tested from both sides: 268435456 bytes are accepted and 268435457 refused.
  // 301989888 is the limit plus an eighth, the next size a window descriptor can express.
  const Case cases[] = {
      {"raw block", Frame("\x00\x00"s, RawHello()), "ok:hello"},
      {"rle block", Frame("\x00\x00"s, Block(true, 1, 4, "z")), "ok:zzzz"},
      {"literals only", Frame("\x00\x00"s, Block(true, 2, 7, "\x28hello\x00"s)), "ok:hello"},
      {"dictionary zero", Frame("\x01\x00\x00"s, RawHello()), "ok:hello"},
      {"skippable only", "\x5a\x2a\x4d\x18\x02\x00\x00\x00xy"s, "ok:"},
      {"two frames", Frame("\x00\x00"s, RawHello()) + Frame("\x00\x00"s, RawHello()),
       "ok:hellohello"},
      {"largest window", Frame("\x00\x90"s, RawHello()), "ok:hello"},
      {"empty input", "", "truncated"},
      {"bad magic", "\x28\xb5\x2f\xfe\x00\x00"s + RawHello(), "damaged"},
      {"reserved bit", Frame("\x08\x00"s, RawHello()), "damaged"},
      {"reserved block type", Frame("\x00\x00"s, Block(true, 3, 5, "hello")), "damaged"},
      {"block beyond window", Frame("\x20\x04"s, RawHello()), "damaged"},
      {"content size short", Frame("\x20\x06"s, RawHello()), "damaged"},
      {"content size long", Frame("\x20\x04"s, Block(true, 0, 4, "hell") + Block(true, 0, 1, "o")),
       "damaged"},
      {"no sequence count", Frame("\x00\x00"s, Block(true, 2, 1, "\x00"s)), "damaged"},
      {"treeless literals first", Frame("\x00\x00"s, Block(true, 2, 5, "\x13\x40\x00\x80\x00"s)),
       "damaged"},
      {"repeated tables first", Frame("\x00\x00"s, Block(true, 2, 4, "\x00\x01\xfc\x80"s)),
       "damaged"},
      {"garbage after a frame", Frame("\x00\x00"s, RawHello()) + "xyz!", "damaged"},
      {"part of a magic after a frame", Frame("\x00\x00"s, RawHello()) + "\x28\xb5", "truncated"},
      {"dictionary", Frame("\x01\x00\x05"s, RawHello()),
       "Zstandard : dictionnaire 5 requis, non pris en charge"},
      {"window 512 MiB", Frame("\x00\x98"s, RawHello()),
       "Zstandard : fenêtre de 536870912 octets, au-delà de la limite de 256 Mio"},
      {"window just above 256 MiB", Frame("\x00\x91"s, RawHello()),
       "Zstandard : fenêtre de 301989888 octets, au-delà de la limite de 256 Mio"},
      {"content size above 256 MiB", Frame("\xe0\x01\x00\x00\x10\x00\x00\x00\x00"s, RawHello()),
       "Zstandard : fenêtre de 268435457 octets, au-delà de la limite de 256 Mio"},
  };
  for (const Case& c : cases) {
    // Pieces of 3 bytes in and 2 out split the magic, the headers and the output between calls, so
    // each case also tests resuming.
    Decoded decoded = Decode(c.input, 3, 2);
    // Later steps override earlier ones: truncation replaces the text, and an error replaces both.
    // What a failed frame wrote before it failed is therefore not compared.
    std::string outcome = "ok:" + decoded.text();
    if (decoded.truncated) outcome = "truncated";
    if (decoded.error) {
      outcome = decoded.error->kind == ErrorKind::kFormat ? "damaged" : decoded.error->message;
      // Refusals are compared by message, so their kind needs a check of its own: without it,
      // another kind with the same text would pass.
      if (decoded.error->kind != ErrorKind::kFormat) {
        EXPECT_EQ(decoded.error->kind, ErrorKind::kUnsupported) << c.what;
      }
    }
    EXPECT_EQ(outcome, c.outcome) << c.what;
  }
}

}  // namespace
}  // namespace unzip::codecs
