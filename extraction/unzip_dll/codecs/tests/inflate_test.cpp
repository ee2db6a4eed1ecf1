// Our inflater against zlib's deflate: whole and streamed output agree with
// the original for every kind of block zlib writes, whatever the pieces.
#include "codecs/deflate/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "codecs/tests/inflate_driver.h"

namespace unzip::codecs {
namespace {

using testing::Bytes;

struct Sample {
  const char* name;
  Bytes data;
  int level;
  int strategy;
};

// Level 0 makes zlib store the data, Z_FIXED keeps to the fixed codes, Z_HUFFMAN_ONLY writes no
// matches and Z_RLE only matches at distance 1. The last rows vary the data instead.
std::vector<Sample> Samples() {
  Bytes mixed = testing::MixedData(300000, 1);
  return {
      {"dynamic", mixed, 6, Z_DEFAULT_STRATEGY},
      {"best", mixed, 9, Z_DEFAULT_STRATEGY},
      {"fixed", mixed, 6, Z_FIXED},
      {"stored", mixed, 0, Z_DEFAULT_STRATEGY},
      {"huffman only", mixed, 6, Z_HUFFMAN_ONLY},
      {"runs", mixed, 6, Z_RLE},
      {"random", testing::RandomData(100000, 2), 6, Z_DEFAULT_STRATEGY},
      {"empty", {}, 6, Z_DEFAULT_STRATEGY},
      {"one byte", {'x'}, 6, Z_DEFAULT_STRATEGY},
      {"one run", Bytes(100000, 'a'), 9, Z_DEFAULT_STRATEGY},
  };
}

TEST(InflateTest, WholeAndStreamedMatchTheOriginal) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    Bytes packed = testing::ZlibDeflate(sample.data, sample.level, sample.strategy);
    // The buffer has exactly the original size, so the whole decoder must finish with no spare
    // room after the last byte.
    Bytes out(sample.data.size());
    WholeInflate whole = InflateWhole(packed, out, Variant::kDeflate);
    EXPECT_EQ(whole.outcome, WholeInflateOutcome::kEnded);
    EXPECT_EQ(whole.produced, sample.data.size());
    EXPECT_EQ(out, sample.data);
    // With 7 bytes of output, a longer match (up to 258 bytes) has to be continued over several
    // calls; with 7 bytes of input, codes and block headers can be split between pieces.
    for (auto [in_piece, out_piece] :
         {std::pair<size_t, size_t>{65536, 65536}, {1000, 7}, {7, 1000}}) {
      auto streamed = testing::StreamInflate(packed, in_piece, out_piece);
      ASSERT_TRUE(streamed.has_value()) << in_piece << " " << out_piece;
      EXPECT_EQ(*streamed, sample.data) << in_piece << " " << out_piece;
    }
  }
}

TEST(InflateTest, EveryChunkBoundaryOfSmallStreams) {
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
    Bytes data = testing::MixedData(2000, 3);
    Bytes packed = testing::ZlibDeflate(data, 9, strategy);
    for (size_t piece = 1; piece <= packed.size(); ++piece) {
      // Output pieces run from 1 to 37 bytes as the input piece grows: piece 36 gives 37, piece 37
      // gives 1 again.
      auto streamed = testing::StreamInflate(packed, piece, piece % 37 + 1);
      ASSERT_TRUE(streamed.has_value()) << piece;
      ASSERT_EQ(*streamed, data) << piece;
    }
  }
}

TEST(InflateTest, OutputSizeIsExact) {
  Bytes data = testing::MixedData(50000, 4);
  Bytes packed = testing::ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  // produced must count the stream's bytes and not the 100 spare ones.
  Bytes roomy(data.size() + 100);
  WholeInflate whole = InflateWhole(packed, roomy, Variant::kDeflate);
  EXPECT_EQ(whole.outcome, WholeInflateOutcome::kEnded);
  EXPECT_EQ(whole.produced, data.size());
  // One byte short is enough for kTooLong, so a full buffer must not pass for the end of the
  // stream.
  Bytes tight(data.size() - 1);
  EXPECT_EQ(InflateWhole(packed, tight, Variant::kDeflate).outcome, WholeInflateOutcome::kTooLong);
}

TEST(InflateTest, StreamEndsAtItsLastBlockWhateverFollows) {
  Bytes data = testing::MixedData(5000, 5);
  Bytes packed = testing::ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  // These bits are all ones, which would start a block of the reserved type 3 if the decoder read
  // on.
  packed.insert(packed.end(), 100, 0xff);
  Bytes out(data.size());
  EXPECT_EQ(InflateWhole(packed, out, Variant::kDeflate).outcome, WholeInflateOutcome::kEnded);
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace unzip::codecs
