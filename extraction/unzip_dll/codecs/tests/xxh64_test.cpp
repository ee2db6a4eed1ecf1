// XXH64 against its published value for no input, and the same digest
// whatever the pieces it is fed in. The zstd frames' checksums test the
// low half on real data.
#include "codecs/zstd/xxh64.h"

#include <gtest/gtest.h>

#include <vector>

namespace unzip::codecs::zstd {
namespace {

TEST(Xxh64Test, EmptyInputHasThePublishedDigest) {
  EXPECT_EQ(Xxh64().Digest(), 0xEF46DB3751D8E999u);
}

TEST(Xxh64Test, PiecesDoNotChangeTheDigest) {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
  for (size_t length : {5, 31, 32, 33, 100, 1000}) {
    Xxh64 whole;
    whole.Update({bytes.data(), length});
    for (size_t piece : {1, 3, 17, 64}) {
      Xxh64 pieces;
      for (size_t at = 0; at < length; at += piece) {
        pieces.Update({bytes.data() + at, std::min(piece, length - at)});
      }
      EXPECT_EQ(pieces.Digest(), whole.Digest()) << length << "/" << piece;
    }
  }
}

}  // namespace
}  // namespace unzip::codecs::zstd
