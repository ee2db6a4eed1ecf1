// liblzma as the judge of our xz decoder: what it writes (every check,
// the x86 and delta filters, small dictionaries) we decode to the same
// bytes; on damaged streams both fail or both give the same bytes.
#include <gtest/gtest.h>
#include <lzma.h>

#include "codecs/tests/codec_expectations.h"
#include "codecs/xz/xz_decoder.h"

namespace unzip::codecs {
namespace {

struct Setting {
  lzma_check check;
  lzma_vli filter;  // LZMA_VLI_UNKNOWN: LZMA2 alone
  uint32_t dictionary;
};

// Writes a whole xz stream in one call, with the settings of preset 6 except for the dictionary
// size.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, const Setting& s) {
  lzma_options_lzma lzma2;
  lzma_lzma_preset(&lzma2, 6);
  lzma2.dict_size = s.dictionary;
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = 2;
  // Room for the optional filter, LZMA2 and the terminator. LZMA2 has to be the last filter, and
  // liblzma finds the end of the chain by LZMA_VLI_UNKNOWN.
  lzma_filter filters[3];
  size_t n = 0;
  if (s.filter != LZMA_VLI_UNKNOWN) {
    // The delta filter needs its distance from the options; the x86 filter accepts null for its
    // defaults.
    filters[n++] = {s.filter, s.filter == LZMA_FILTER_DELTA ? &delta : nullptr};
  }
  filters[n++] = {LZMA_FILTER_LZMA2, &lzma2};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
  // Half as much again plus 1024 bytes leaves room for the headers and the index when the data is
  // tiny or does not compress.
  std::vector<uint8_t> out(data.size() + data.size() / 2 + 1024);
  size_t size = 0;
  EXPECT_EQ(lzma_stream_buffer_encode(filters, s.check, nullptr, data.data(), data.size(),
                                      out.data(), &size, out.size()),
            LZMA_OK);
  out.resize(size);
  return out;
}

// Gives nothing unless liblzma reaches a proper end within `room` bytes; a stream that would
// decode to more counts as failed.
std::optional<std::vector<uint8_t>> ReferenceDecode(const std::vector<uint8_t>& stream,
                                                    size_t room) {
  lzma_stream decoder = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_stream_decoder(&decoder, UINT64_MAX, LZMA_CONCATENATED), LZMA_OK);
  std::vector<uint8_t> out(room);
  decoder.next_in = stream.data();
  decoder.avail_in = stream.size();
  decoder.next_out = out.data();
  decoder.avail_out = out.size();
  // With LZMA_CONCATENATED the decoder looks for another stream after each one, and reports
  // LZMA_STREAM_END only when LZMA_FINISH tells it that no more input will come.
  lzma_ret rc = lzma_code(&decoder, LZMA_FINISH);
  out.resize(decoder.total_out);
  lzma_end(&decoder);
  if (rc != LZMA_STREAM_END) return std::nullopt;
  return out;
}

testing::PiecewiseResult Ours(std::span<const uint8_t> stream) {
  auto decoder = MakeXzDecoder(testing::SlowCrc32);
  return testing::DecodeInPieces(*decoder, stream, 5001, 4999);
}

const Setting kSettings[] = {
    {LZMA_CHECK_CRC64, LZMA_VLI_UNKNOWN, 1 << 20},
    {LZMA_CHECK_CRC32, LZMA_FILTER_X86, 1 << 16},
    {LZMA_CHECK_SHA256, LZMA_FILTER_DELTA, 4096},
    {LZMA_CHECK_NONE, LZMA_VLI_UNKNOWN, 4096},
};

TEST(XzOracle, DecodesWhatLiblzmaWrites) {
  testing::ForEachSample([](const std::vector<uint8_t>& data, const std::string& label) {
    for (const Setting& s : kSettings) {
      auto decoded = Ours(Compress(data, s));
      ASSERT_TRUE(decoded.ok()) << label << " check " << s.check;
      EXPECT_EQ(decoded.bytes, data) << label << " check " << s.check;
    }
  });
}

TEST(XzOracle, AgreesOnDamagedStreams) {
  auto data = testing::SampleData(0, 5000);
  for (const Setting& s : kSettings) {
    testing::ExpectAgreementOnFlips(
        Compress(data, s), 150, 0,
        [](std::span<const uint8_t> stream, size_t, size_t) { return Ours(stream); },
        [&](const std::vector<uint8_t>& stream) {
          // Twice the sample's size, so that damage which lengthens the output somewhat does not
          // fail for lack of room.
          return ReferenceDecode(stream, data.size() * 2);
        });
  }
}

}  // namespace
}  // namespace unzip::codecs
