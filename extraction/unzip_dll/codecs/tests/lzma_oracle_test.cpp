// liblzma as the judge of our LZMA decoder: streams it writes with every
// kind of properties, with and without the end marker, decode to the same
// bytes; damaged ones fail for both or give both the same bytes.
#include <gtest/gtest.h>
#include <lzma.h>

#include "codecs/lzma/lzma_decoder.h"
#include "codecs/tests/codec_expectations.h"

namespace unzip::codecs {
namespace {

// One encoder configuration, handed alike to liblzma and to our decoder. A raw LZMA stream carries
// none of these values, so both sides must be given the same ones.
struct Setting {
  unsigned lc, lp, pb;
  uint32_t dictionary;
  bool marker;
};

lzma_options_lzma OptionsFor(const Setting& s) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.lc = s.lc;
  options.lp = s.lp;
  options.pb = s.pb;
  options.dict_size = s.dictionary;
  // These flags count only with the LZMA1EXT filter. Plain LZMA1 ignores them.
  options.ext_flags = s.marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  return options;
}

// Runs a coder over the whole input in a single finishing call and frees it. The result is the
// output, or the lone byte 0xee when the stream did not end properly.
std::vector<uint8_t> RunRaw(lzma_stream& stream, std::span<const uint8_t> input, size_t room) {
  // The spare bytes keep the buffer non-empty even when no output is expected.
  std::vector<uint8_t> out(room + 64);
  stream.next_in = input.data();
  stream.avail_in = input.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
  out.resize(rc == LZMA_STREAM_END ? stream.total_out : 0);
  if (rc != LZMA_STREAM_END) out.clear(), out.push_back(0xee);  // marks a failure
  lzma_end(&stream);
  return out;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, const Setting& s) {
  lzma_options_lzma options = OptionsFor(s);
  // Plain LZMA1 closes with an end marker; LZMA1EXT without its flag leaves it out.
  lzma_filter filters[] = {{s.marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                           {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  // Leaves room for data that grows: 4000 bytes get 7000, and empty input still gets 1000.
  return RunRaw(stream, data, data.size() + data.size() / 2 + 1000);
}

// Null when liblzma refuses; the size known and the marker allowed.
std::optional<std::vector<uint8_t>> ReferenceDecode(std::span<const uint8_t> stream,
                                                    const Setting& s, uint64_t size) {
  lzma_options_lzma options = OptionsFor(s);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  // LZMA1EXT needs the size when decoding; with the flag above, a marker after that many bytes is
  // accepted too.
  lzma_set_ext_size(options, size);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream decoder = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_decoder(&decoder, filters), LZMA_OK);
  auto out = RunRaw(decoder, stream, size);
  // A lone 0xee can be real output only when one byte is expected, hence the test on size.
  if (out.size() == 1 && out[0] == 0xee && size != 1) return std::nullopt;
  return out;
}

// The marker option keeps its default, so streams with and without a marker go through the same
// path. The unequal odd piece sizes keep input and output boundaries from lining up.
testing::PiecewiseResult Ours(std::span<const uint8_t> stream, const Setting& s, uint64_t size) {
  LzmaStreamOptions options;
  options.properties = {s.lc, s.lp, s.pb};
  options.dictionary_size = s.dictionary;
  options.size = size;
  auto decoder = MakeLzmaDecoder(options);
  EXPECT_TRUE(decoder.ok());
  return testing::DecodeInPieces(**decoder, stream, 3001, 2999);
}

// In each row lc + lp is at most 4, the limit liblzma accepts, as in 1 + 3 or 0 + 4. The first two
// rows differ only in the marker.
const Setting kSettings[] = {
    {3, 0, 2, 1 << 20, true}, {3, 0, 2, 1 << 20, false}, {0, 2, 0, 1 << 16, false},
    {4, 0, 4, 4096, true},    {1, 3, 3, 1 << 22, false}, {0, 4, 2, 1 << 16, true},
};

TEST(LzmaOracle, DecodesWhatLiblzmaWrites) {
  testing::ForEachSample([](const std::vector<uint8_t>& data, const std::string& label) {
    for (const Setting& s : kSettings) {
      auto decoded = Ours(Compress(data, s), s, data.size());
      ASSERT_TRUE(decoded.ok()) << label << " lc" << s.lc << " marker " << s.marker;
      EXPECT_EQ(decoded.bytes, data) << label << " lc" << s.lc;
    }
  });
}

// A random block a little shorter than the window, repeated with a few
// bytes changed in each copy and a short repeat from 40 bytes back every
// 97 bytes: after the window first wrapped, a match at 40 bytes (whose
// copy writes past its end) is followed by matches at nearly the whole
// window's distance, which read the bytes just past that end.
TEST(LzmaOracle, FarMatchesAfterCopiesThatWritePastTheirEnd) {
  for (uint32_t dictionary : {4096u, 1u << 16}) {
    const size_t period = dictionary - 4;
    std::vector<uint8_t> data(period * 24);
    uint32_t seed = dictionary;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (size_t i = 0; i < period; ++i) data[i] = static_cast<uint8_t>(next());
    for (size_t i = period; i < data.size(); ++i) {
      if (i % 97 < 20) {
        data[i] = data[i - 40];
      } else {
        data[i] = next() % 61 == 0 ? static_cast<uint8_t>(next()) : data[i - period];
      }
    }
    const Setting s{3, 0, 2, dictionary, false};
    auto decoded = Ours(Compress(data, s), s, data.size());
    ASSERT_TRUE(decoded.ok()) << dictionary;
    EXPECT_EQ(decoded.bytes, data) << dictionary;
  }
}

TEST(LzmaOracle, AgreesOnDamagedStreams) {
  auto data = testing::SampleData(0, 4000);
  for (const Setting& s : kSettings) {
    // The first byte stays: liblzma and we refuse a non-zero one alike.
    testing::ExpectAgreementOnFlips(
        Compress(data, s), 100, 1,
        [&](std::span<const uint8_t> stream, size_t, size_t) {
          // The piece sizes offered are ignored, since Ours fixes its own.
          return Ours(stream, s, data.size());
        },
        [&](const std::vector<uint8_t>& stream) {
          return ReferenceDecode(stream, s, data.size());
        });
  }
}

}  // namespace
}  // namespace unzip::codecs
