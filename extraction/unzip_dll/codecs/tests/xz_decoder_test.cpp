// xz streams from Python's lzma module: every check, the x86 and delta
// filters, stored chunks, concatenated streams, in pieces of any size;
// then a table of damaged streams, each refused.
#include "codecs/xz/xz_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/tests/codec_expectations.h"
#include "codecs/tests/stream_table.h"
#include "codecs/xz/sha256.h"

namespace unzip::codecs {
namespace {

using testing::Damage;
using testing::LoadStream;

const testing::DecodeFunction Decode =
    testing::DecodeWith([] { return MakeXzDecoder(testing::SlowCrc32); });

TEST(XzDecoder, DecodesStreamsInPiecesOfAnySize) { testing::ExpectStreamsDecode("xz-", Decode); }

TEST(XzDecoder, Sha256OfKnownText) {
  Sha256 hash;
  auto text = testing::Bytes("abc");
  hash.Update(text);
  auto digest = hash.Finish();
  const uint8_t expected[] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected));
}

TEST(XzDecoder, RefusesDamagedStreams) {
  auto text = LoadStream("xz-text-crc64").stream;
  size_t end = text.size();
  const Damage damages[] = {
      {"magic", [](auto& s) { s[1] = 'x'; }, ErrorKind::kFormat},
      {"header CRC", [](auto& s) { s[8] ^= 1; }, ErrorKind::kFormat},
      {"reserved flag", [](auto& s) { s[7] |= 0x20; }, ErrorKind::kFormat},
      {"block header CRC", [](auto& s) { s[14] ^= 1; }, ErrorKind::kFormat},
      {"data", [](auto& s) { s[s.size() / 2] ^= 4; }, ErrorKind::kFormat},
      {"check", [end](auto& s) { s[end - 12 - 12 - 3] ^= 1; }, ErrorKind::kFormat},
      {"index CRC", [end](auto& s) { s[end - 12 - 2] ^= 1; }, ErrorKind::kFormat},
      {"footer magic", [end](auto& s) { s[end - 1] = 'Q'; }, ErrorKind::kFormat},
      {"footer CRC", [end](auto& s) { s[end - 12] ^= 1; }, ErrorKind::kFormat},
      {"stream padding of 3", [](auto& s) { s.insert(s.end(), 3, 0); }, ErrorKind::kFormat},
      {"garbage after", [](auto& s) { s.push_back(7); }, ErrorKind::kFormat},
      {"empty", [](auto& s) { s.clear(); }, ErrorKind::kFormat},
  };
  testing::ExpectEachRefused(text, damages, Decode);
  for (size_t size = 0; size < text.size(); size += 1 + size / 3) {
    EXPECT_FALSE(Decode(std::span(text).first(size), 4000, 1 << 16).ok()) << size;
  }
}

// The stream with its first block's LZMA2 dictionary property replaced and
// the block header's CRC-32 made right again.
std::vector<uint8_t> WithDictionary(std::vector<uint8_t> stream, uint8_t property) {
  size_t start = 12;
  size_t size = (stream[start] + 1u) * 4;
  auto lzma2 = std::search_n(stream.begin() + start, stream.begin() + start + size, 1, 0x21);
  *(lzma2 + 2) = property;  // after the id and the property size
  uint32_t crc = testing::SlowCrc32(0, std::span(stream).subspan(start, size - 4));
  for (int i = 0; i < 4; ++i) stream[start + size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return stream;
}

// 256 MiB is the largest dictionary we accept, on 32-bit builds too; the
// next size up is refused with the method and the size named.
TEST(XzDecoder, LargestDictionaryDecodesAndTheNextIsRefused) {
  auto text = LoadStream("xz-text-crc32");
  auto largest = Decode(WithDictionary(text.stream, 32), 1 << 16, 1 << 16);
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(largest.bytes, text.expected);
  auto refused = Decode(WithDictionary(text.stream, 33), 1 << 16, 1 << 16);
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_EQ(refused.error->kind, ErrorKind::kUnsupported);
  EXPECT_EQ(refused.error->message, "Dictionnaire trop grand pour xz (384 Mio)");
}

}  // namespace
}  // namespace unzip::codecs
