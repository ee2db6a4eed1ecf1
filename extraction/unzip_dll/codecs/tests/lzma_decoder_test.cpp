// Raw LZMA streams (from .lzma files made by Python's lzma module) with
// and without a known size, and every way they must fail: properties,
// the first byte, sizes that disagree, early ends, huge dictionaries.
#include "codecs/lzma/lzma_decoder.h"

#include <gtest/gtest.h>

#include "codecs/tests/codec_expectations.h"
#include "codecs/tests/stream_table.h"
#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

using testing::DecodeInPieces;
using testing::LoadStream;

constexpr size_t kAloneHeader = 13;

// The .lzma header: properties byte, dictionary size; the size field is
// left to each test.
LzmaStreamOptions OptionsOf(std::span<const uint8_t> alone) {
  LzmaStreamOptions options;
  options.properties = ParseLzmaProperties(alone[0]).value();
  options.dictionary_size = unzip::LoadLittle32(alone.data() + 1);
  options.marker_required = true;
  return options;
}

testing::PiecewiseResult Decode(std::span<const uint8_t> alone, const LzmaStreamOptions& options,
                                size_t in_piece = 1 << 16, size_t out_piece = 1 << 16) {
  auto decoder = MakeLzmaDecoder(options);
  EXPECT_TRUE(decoder.ok());
  return DecodeInPieces(**decoder, alone.subspan(kAloneHeader), in_piece, out_piece);
}

TEST(LzmaDecoder, DecodesStreamsInPiecesOfAnySize) {
  testing::ExpectStreamsDecode(
      "lzma-", [](std::span<const uint8_t> alone, size_t in_piece, size_t out_piece) {
        auto decoded = Decode(alone, OptionsOf(alone), in_piece, out_piece);
        decoded.consumed += kAloneHeader;  // counted against the whole file
        return decoded;
      });
}

TEST(LzmaDecoder, KnownSizeWithOrWithoutTheMarker) {
  auto stream = LoadStream("lzma-text");
  uint64_t size = stream.expected.size();
  struct Case {
    uint64_t size;
    bool marker_required;
    bool ok;
  };
  const Case cases[] = {
      {size, true, true},       {size, false, true},      // the marker follows the size
      {size - 1, false, false}, {size - 1, true, false},  // more data than declared
      {size + 1, false, false}, {size + 1, true, false},  // the marker comes early
  };
  for (const Case& c : cases) {
    auto options = OptionsOf(stream.stream);
    options.size = c.size;
    options.marker_required = c.marker_required;
    auto decoded = Decode(stream.stream, options, 777, 1000);
    EXPECT_EQ(decoded.ok(), c.ok) << c.size << " " << c.marker_required;
    if (c.ok) {
      EXPECT_EQ(decoded.bytes, stream.expected);
    }
  }
}

TEST(LzmaDecoder, RefusesDamagedStreams) {
  auto stream = LoadStream("lzma-runs").stream;
  EXPECT_FALSE(ParseLzmaProperties(225).ok());
  auto first_byte = stream;
  first_byte[kAloneHeader] = 1;
  EXPECT_EQ(Decode(first_byte, OptionsOf(stream)).error->kind, ErrorKind::kFormat);
  for (size_t size = kAloneHeader; size < stream.size(); size += 1 + size / 3) {
    auto cut = Decode(std::span(stream).first(size), OptionsOf(stream), 100);
    EXPECT_TRUE(cut.truncated) << size;
  }
}

TEST(LzmaDecoder, RefusesDictionariesAbove256MiB) {
  LzmaStreamOptions options;
  options.dictionary_size = (256u << 20) + 1;
  auto refused = MakeLzmaDecoder(options);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::kUnsupported);
  EXPECT_EQ(refused.error().message, "Dictionnaire trop grand pour LZMA (257 Mio)");
  options.dictionary_size = 300u << 20;
  EXPECT_NE(MakeLzmaDecoder(options).error().message.find("(300 Mio)"), std::string::npos);
  // The largest accepted dictionary, allocated whole (no size known).
  auto stream = LoadStream("lzma-text");
  options = OptionsOf(stream.stream);
  options.dictionary_size = 256u << 20;
  auto decoded = Decode(stream.stream, options);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.bytes, stream.expected);
}

}  // namespace
}  // namespace unzip::codecs
