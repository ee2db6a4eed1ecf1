// Deflate64 streams written by 7-Zip: long matches far back, the same bytes
// whole and streamed, and no longer Deflate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "codecs/deflate/inflate.h"
#include "codecs/tests/inflate_driver.h"
#include "test_support/read_file.h"

namespace unzip::codecs {
namespace {

using testing::Bytes;

Bytes Load(const std::filesystem::path& path) {
  return nimbal::testing::ReadWholeFile<Bytes>(path);
}

TEST(Deflate64Test, SevenZipStreamsDecodeWholeAndStreamed) {
  int samples = 0;
  int not_deflate = 0;
  for (const auto& item : std::filesystem::directory_iterator(DEFLATE64_SAMPLES)) {
    if (item.path().extension() != ".d64") continue;
    ++samples;
    SCOPED_TRACE(item.path().filename().string());
    Bytes packed = Load(item.path());
    Bytes original = Load(std::filesystem::path(item.path()).replace_extension(".raw"));
    Bytes out(original.size());
    WholeInflate whole = InflateWhole(packed, out, Variant::kDeflate64);
    EXPECT_EQ(whole.outcome, WholeInflateOutcome::kEnded);
    EXPECT_EQ(out, original);
    for (size_t piece : {size_t{1}, size_t{999}, size_t{65536}}) {
      auto streamed = testing::StreamInflate(packed, piece, piece, Variant::kDeflate64);
      ASSERT_TRUE(streamed.has_value()) << piece;
      EXPECT_EQ(*streamed, original) << piece;
    }
    // Read as Deflate, a stream that reaches past 32 KiB fails or differs.
    Bytes as_deflate(original.size());
    WholeInflate deflate = InflateWhole(packed, as_deflate, Variant::kDeflate);
    if (deflate.outcome != WholeInflateOutcome::kEnded || as_deflate != original) ++not_deflate;
  }
  // The fixed count keeps the test from passing on an empty directory and has to change with the
  // samples. One stream that Deflate can't reproduce is enough, since one that uses no Deflate64
  // extension decodes alike in both.
  EXPECT_EQ(samples, 3);
  EXPECT_GE(not_deflate, 1);
}

// 7-Zip's choice of lengths is its own; these streams use the two
// extensions for sure. A stored block gives the history.
Bytes WithHistory(size_t history, const std::function<void(testing::BitWriter&)>& block) {
  testing::BitWriter out;
  // A stored block that is not the last: flag 0, type 0, then from the next byte border the length
  // and its complement. 40000 is 0x9c40, so 0x63bf follows. The 16-bit field limits `history` to
  // 65535.
  out.Field(0, 1).Field(0, 2).AlignToByte();
  out.Field(static_cast<uint32_t>(history), 16).Field(static_cast<uint32_t>(~history & 0xffff), 16);
  // Adding i / 251 keeps the bytes from repeating every 256, so a distance wrong by 256 shows:
  // index 0 gives 0, index 256 gives 1. The test below builds its expected history with the same
  // formula, and the two have to change together.
  for (size_t i = 0; i < history; ++i) out.Byte(static_cast<uint8_t>(i * 7 + i / 251));
  // The last block, with the fixed Huffman codes; `block` writes its symbols, and the end-of-block
  // symbol 256 follows.
  out.Field(1, 1).Field(1, 2);
  block(out);
  testing::FixedSymbol(out, 256);
  return out.Finish();
}

TEST(Deflate64Test, LongLengthsAndFarDistances) {
  struct Case {
    const char* name;
    size_t history;
    uint32_t extra_length;    // symbol 285's 16 extra bits: length 3 + this
    uint32_t distance_code;   // 30: 32769 + extra, 31: 49153 + extra
    uint32_t distance_extra;  // 14 bits
    size_t length;
    size_t distance;
  };
  // `length` and `distance` restate the coded fields and have to fit them: 49153 + 16382 = 65535
  // reaches back to the very first history byte.
  const Case cases[] = {
      {"longest match, one back", 1, 65535, 0, 0, 65538, 1},
      {"length 259, far back", 40000, 256, 30, 100, 259, 32869},
      {"farthest back", 65535, 0, 31, 16382, 3, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = WithHistory(c.history, [&](testing::BitWriter& out) {
      testing::FixedSymbol(out, 285);
      out.Field(c.extra_length, 16);
      testing::FixedDistance(out, c.distance_code);
      // Code 0 means distance 1 and has no extra bits. A new case with a code from 4 to 29 would
      // need its own number of them, which isn't written here.
      if (c.distance_code >= 30) out.Field(c.distance_extra, 14);
    });
    Bytes expected;
    for (size_t i = 0; i < c.history; ++i)
      expected.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    // Byte by byte, since a match may overlap its own output: at distance 1 the single history
    // byte is repeated 65538 times.
    for (size_t i = 0; i < c.length; ++i)
      expected.push_back(expected[expected.size() - c.distance]);
    Bytes out(expected.size());
    EXPECT_EQ(InflateWhole(stream, out, Variant::kDeflate64).outcome, WholeInflateOutcome::kEnded);
    EXPECT_EQ(out, expected);
    auto streamed = testing::StreamInflate(stream, 7, 100, Variant::kDeflate64);
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(*streamed, expected);
    Bytes as_deflate(expected.size());
    WholeInflate deflate = InflateWhole(stream, as_deflate, Variant::kDeflate);
    // Deflate gives symbol 285 a fixed length of 258 without extra bits, so it reads the 16 bits
    // after it as something else.
    EXPECT_TRUE(deflate.outcome != WholeInflateOutcome::kEnded || as_deflate != expected);
  }
}

}  // namespace
}  // namespace unzip::codecs
