// libbz2 as the judge: what it compresses we decode to the same bytes, and
// on damaged streams both of us fail or both give the same bytes.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/bzip2/bzip2_decoder.h"
#include "codecs/tests/codec_expectations.h"

namespace unzip::codecs {
namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level) {
  std::vector<uint8_t> out(data.size() + data.size() / 100 + 600);
  auto size = static_cast<unsigned>(out.size());
  char none = 0;  // libbz2 wants a source even for no bytes
  char* source =
      data.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, source,
                                    static_cast<unsigned>(data.size()), level, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(size);
  return out;
}

// Null when libbz2 refuses the stream.
std::optional<std::vector<uint8_t>> ReferenceDecode(const std::vector<uint8_t>& stream,
                                                    size_t limit) {
  std::vector<uint8_t> out(limit);
  auto size = static_cast<unsigned>(out.size());
  int rc =
      BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                 static_cast<unsigned>(stream.size()), 0, 0);
  if (rc != BZ_OK) return std::nullopt;
  out.resize(size);
  return out;
}

TEST(Bzip2Oracle, DecodesWhatLibbz2Writes) {
  testing::ForEachSample([](const std::vector<uint8_t>& data, const std::string& label) {
    for (int level : {1, 9}) {
      auto decoder = MakeBzip2Decoder();
      auto decoded = testing::DecodeInPieces(*decoder, Compress(data, level), 8191, 4093);
      ASSERT_TRUE(decoded.ok()) << label << " level " << level;
      EXPECT_EQ(decoded.bytes, data) << label << " level " << level;
    }
  });
}

// Blocks are read where they stand in the input buffer, which moves its
// unread part to the front only now and then: whole streams at once, small
// or large pieces on either side.
TEST(Bzip2Oracle, ManyBlocksInPiecesOfAnySize) {
  for (int kind : {0, 2}) {
    auto data = testing::SampleData(kind, 700'000);
    auto stream = Compress(data, 1);
    const std::pair<size_t, size_t> pieces[] = {
        {stream.size(), 4093}, {65536, size_t{1} << 20}, {300'001, 777}, {97, 100'003}};
    for (auto [in_piece, out_piece] : pieces) {
      auto decoder = MakeBzip2Decoder();
      auto decoded = testing::DecodeInPieces(*decoder, stream, in_piece, out_piece);
      ASSERT_TRUE(decoded.ok()) << kind << ": " << in_piece << "/" << out_piece;
      EXPECT_EQ(decoded.bytes, data) << kind << ": " << in_piece << "/" << out_piece;
    }
  }
}

// The text is rebuilt from both of its ends at once, so the lengths where
// the two halves meet matter; byte values in every order push the
// move-to-front list from each of its depths.
TEST(Bzip2Oracle, ShortTextsAndEveryByteValue) {
  std::vector<std::vector<uint8_t>> cases = {
      {'a'}, {'a', 'b'}, {'x', 'y', 'z'}, {'a', 'b', 'r', 'a', 'c'}, {7, 7, 7, 7, 7, 7}};
  std::vector<uint8_t> values;
  for (int round = 0; round < 40; ++round) {
    for (int v = 0; v < 256; ++v) values.push_back(static_cast<uint8_t>(v * (2 * round + 1)));
    std::rotate(values.end() - 256, values.end() - 256 + round * 7 % 256, values.end());
  }
  cases.push_back(values);
  for (const auto& data : cases) {
    auto decoder = MakeBzip2Decoder();
    auto decoded = testing::DecodeInPieces(*decoder, Compress(data, 1), 3, 1);
    ASSERT_TRUE(decoded.ok()) << data.size();
    EXPECT_EQ(decoded.bytes, data) << data.size();
  }
}

// The text is rebuilt by walks between start rows spread over the block,
// pieces joined afterwards. A text made of one pattern repeated has one
// cycle of rows per repeat, most of them without the origin: the pattern's
// cycle is joined again and again. Lengths around the spacing of the
// starts and the walks' chunks, and blocks of every size up to 900 kB.
TEST(Bzip2Oracle, PeriodicTextsAndBlockSizes) {
  struct Case {
    size_t pattern;  // bytes repeated, or 0 for no repeat
    size_t size;
    int level;
  };
  const Case cases[] = {{2, 40'000, 1},      {3, 99'000, 1},       {7, 63, 1},
                        {64, 64 * 1'000, 1}, {4096, 4096 * 20, 1}, {65'537, 65'537 * 13, 9},
                        {0, 63, 1},          {0, 65, 1},           {0, 4097, 1},
                        {0, 32'769, 1},      {0, 899'981, 9},      {0, 2'000'003, 9}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data;
    if (c.pattern == 0) {
      data = testing::SampleData(2, c.size, static_cast<uint32_t>(c.size));
    } else {
      auto pattern = testing::SampleData(2, c.pattern, static_cast<uint32_t>(c.pattern));
      while (data.size() < c.size) data.insert(data.end(), pattern.begin(), pattern.end());
    }
    auto decoder = MakeBzip2Decoder();
    auto decoded = testing::DecodeInPieces(*decoder, Compress(data, c.level), 65536, 65536);
    ASSERT_TRUE(decoded.ok()) << c.pattern << " x " << c.size;
    EXPECT_EQ(decoded.bytes, data) << c.pattern << " x " << c.size;
  }
}

TEST(Bzip2Oracle, AgreesOnDamagedStreams) {
  auto data = testing::SampleData(0, 3000);
  testing::ExpectAgreementOnFlips(
      Compress(data, 1), 300, 0,
      [](std::span<const uint8_t> stream, size_t in_piece, size_t out_piece) {
        auto decoder = MakeBzip2Decoder();
        return testing::DecodeInPieces(*decoder, stream, in_piece, out_piece);
      },
      [&data](const std::vector<uint8_t>& stream) {
        return ReferenceDecode(stream, data.size() * 2);
      });
}

}  // namespace
}  // namespace unzip::codecs
