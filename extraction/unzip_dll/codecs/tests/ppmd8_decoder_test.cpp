// PPMd entry data written by 7z (its 2-byte header, then the stream): every
// order, both ways of restoring a full model, the largest model, and the
// ways it must fail: a bad header, an early end, an end mark that is
// missing, early or followed by more bytes. The arena is whatever the last
// entry left: decoding must not depend on it.
#include "codecs/ppmd/ppmd8_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "codecs/shared/block_cache.h"
#include "codecs/shared/raw_buffer.h"
#include "codecs/tests/piecewise_decode.h"
#include "codecs/tests/stream_table.h"

namespace unzip::codecs {
namespace {

using testing::DecodeInPieces;
using testing::LoadStream;
using testing::LoadStreams;

// Low byte first: an entry that starts with 0x75 0x11 gives 0x1175. The entry must hold at least
// two bytes.
uint16_t HeaderOf(std::span<const uint8_t> entry) {
  return static_cast<uint16_t>(entry[0] | entry[1] << 8);
}

// The header has already become `options`, so the decoder is fed only what follows it. Its size is
// added back to `consumed`, which callers can then compare with the size of the whole entry.
testing::PiecewiseResult Decode(std::span<const uint8_t> entry, uint64_t size,
                                size_t in_piece = 1 << 16, size_t out_piece = 1 << 16) {
  auto options = ParsePpmdHeader(HeaderOf(entry), size);
  EXPECT_TRUE(options.ok());
  auto decoder = MakePpmd8Decoder(*options);
  EXPECT_TRUE(decoder.ok());
  auto decoded = DecodeInPieces(**decoder, entry.subspan(kPpmdHeaderSize), in_piece, out_piece);
  decoded.consumed += kPpmdHeaderSize;
  return decoded;
}

TEST(Ppmd8Decoder, DecodesStreamsOf7ZipInPiecesOfAnySize) {
  const std::pair<size_t, size_t> pieces[] = {{1 << 16, 1 << 16}, {1, 5}, {4099, 1}, {13, 70001}};
  auto streams = LoadStreams("ppmd-");
  ASSERT_GE(streams.size(), 7u);
  for (const auto& stream : streams) {
    for (auto [in_piece, out_piece] : pieces) {
      // Either side below 100 bytes counts as tiny, so {13, 70001} is skipped as well for outputs
      // above 100000 bytes; those streams run with the {65536, 65536} pair alone.
      bool tiny_pieces = in_piece < 100 || out_piece < 100;
      if (tiny_pieces && stream.expected.size() > 100000) continue;  // slow, not stronger
      auto decoded = Decode(stream.stream, stream.expected.size(), in_piece, out_piece);
      ASSERT_TRUE(decoded.ok()) << stream.name << " " << in_piece << "/" << out_piece << " "
                                << (decoded.error ? decoded.error->message : "truncated");
      EXPECT_EQ(decoded.bytes, stream.expected) << stream.name;
      EXPECT_EQ(decoded.consumed, stream.stream.size()) << stream.name;
    }
  }
}

TEST(Ppmd8Decoder, EndsAtTheSizeOnTheEndMarkAndNothingAfter) {
  auto stream = LoadStream("ppmd-text-o6");
  const uint64_t size = stream.expected.size();
  auto trailing = stream.stream;
  trailing.push_back(0);
  struct Case {
    const char* what;
    // A reference, so `stream` and `trailing` must outlive the table and stay unchanged while it
    // is used.
    const std::vector<uint8_t>& entry;
    uint64_t size;
    bool ok;
  };
  const Case cases[] = {
      {"the size", stream.stream, size, true},
      {"a byte short: no end mark there", stream.stream, size - 1, false},
      {"a byte more: the end mark comes early", stream.stream, size + 1, false},
      {"a byte after the end", trailing, size, false},
  };
  for (const Case& c : cases) {
    auto decoded = Decode(c.entry, c.size, 777, 1000);
    EXPECT_EQ(decoded.ok(), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(decoded.bytes, stream.expected);
    } else {
      ASSERT_TRUE(decoded.error.has_value()) << c.what;
      // A wrong size is damage, not truncation, even when one byte more is asked for than the
      // stream holds: the end mark contradicts the size.
      EXPECT_EQ(decoded.error->kind, ErrorKind::kFormat) << c.what;
    }
  }
}

TEST(Ppmd8Decoder, AnEarlyEndIsTruncation) {
  auto stream = LoadStream("ppmd-text-o16");
  const uint64_t size = stream.expected.size();
  // Starts past the header, since HeaderOf reads both its bytes, then grows by about half: 2, 4,
  // 7, 11, 17 and so on. Ends near the start are tested densely, later ones sparsely.
  for (size_t cut = kPpmdHeaderSize; cut < stream.stream.size(); cut += 1 + cut / 2) {
    auto decoded = Decode(std::span(stream.stream).first(cut), size, 4096);
    EXPECT_TRUE(decoded.truncated) << cut;
    EXPECT_FALSE(decoded.error.has_value()) << cut;
  }
}

TEST(Ppmd8Decoder, FlippedBitsAreRefusedTheSameInPieces) {
  auto stream = LoadStream("ppmd-text-o16");
  // The seed is fixed and the standard sets the sequence of mt19937, so a round that fails will
  // fail again with the same flip.
  std::mt19937 random(98);
  for (int round = 0; round < 8; ++round) {
    auto entry = stream.stream;
    // Only bytes past the header are hit, so ParsePpmdHeader still succeeds and the damage reaches
    // the decoder itself.
    size_t at = kPpmdHeaderSize + random() % (entry.size() - kPpmdHeaderSize);
    entry[at] ^= static_cast<uint8_t>(1 << (random() % 8));
    auto whole = Decode(entry, stream.expected.size());
    auto pieces = Decode(entry, stream.expected.size(), 333, 4097);
    EXPECT_FALSE(whole.ok()) << "flip at " << at;
    // Damage may show as truncation or as an error; which of the two it is must not depend on how
    // the input was cut.
    EXPECT_EQ(whole.truncated, pieces.truncated) << "flip at " << at;
    EXPECT_EQ(whole.error.has_value(), pieces.error.has_value()) << "flip at " << at;
  }
}

// Decodes with the arena taken from a block the thread's cache kept,
// filled with `fill` (or bytes of a seed when `fill` is negative).
testing::PiecewiseResult DecodeOver(int fill, std::span<const uint8_t> entry, uint64_t size) {
  auto options = ParsePpmdHeader(HeaderOf(entry), size);
  EXPECT_TRUE(options.ok());
  BlockCache cache;
  // Must be open before `left` is freed and still open when the decoder takes its arena, or the
  // block would not pass through this cache.
  BlockCache::Scope keeping(cache);
  {
    // Has the size of the arena, so that the decoder's request can be met by this very block. It
    // is released at the closing brace below, which is why the filling has a scope of its own and
    // comes before MakePpmd8Decoder.
    RawBuffer<uint8_t> left(static_cast<size_t>(options->memory_size));
    if (fill >= 0) {
      std::fill_n(left.data(), left.size(), static_cast<uint8_t>(fill));
    } else {
      std::minstd_rand random(static_cast<uint32_t>(-fill));
      for (size_t i = 0; i < left.size(); i += 4) {
        const uint32_t word = random();
        // The last word is cut short when the size is not a multiple of 4, to stay inside the
        // buffer.
        std::memcpy(left.data() + i, &word, std::min<size_t>(4, left.size() - i));
      }
    }
  }
  auto decoder = MakePpmd8Decoder(*options);
  EXPECT_TRUE(decoder.ok());
  EXPECT_EQ(cache.kept_blocks(), 0u) << "the arena is not the block left";
  auto decoded = DecodeInPieces(**decoder, entry.subspan(kPpmdHeaderSize), 1000, 3000);
  decoded.consumed += kPpmdHeaderSize;
  return decoded;
}

TEST(Ppmd8Decoder, WhatTheArenaHeldBeforeChangesNothing) {
  // 0xFF looks like the stamp of free units, everywhere.
  const int fills[] = {0xFF, 0x00, -7};
  for (const char* name :
       {"ppmd-text-o16", "ppmd-runs-o8", "ppmd-mixed-o16-a0", "ppmd-mixed-o16-a1"}) {
    auto stream = LoadStream(name);
    for (int fill : fills) {
      auto decoded = DecodeOver(fill, stream.stream, stream.expected.size());
      ASSERT_TRUE(decoded.ok()) << name << " over " << fill;
      EXPECT_EQ(decoded.bytes, stream.expected) << name << " over " << fill;
    }
  }
  // A damaged stream drives the model where no encoder went: its verdict
  // and the bytes before it must not depend on the arena either.
  auto stream = LoadStream("ppmd-mixed-o16-a1");
  std::mt19937 random(8);
  for (int round = 0; round < 6; ++round) {
    auto entry = stream.stream;
    for (int flips = 0; flips < 3; ++flips) {
      size_t at = kPpmdHeaderSize + random() % (entry.size() - kPpmdHeaderSize);
      // The mask is 1 to 255, never 0, so each flip changes the byte it hits.
      entry[at] ^= static_cast<uint8_t>(1 + random() % 255);
    }
    auto clean = DecodeOver(0x00, entry, stream.expected.size());
    // The second value runs from -1 to -6: negative even in round 0, and a new seed each round.
    for (int fill : {0xFF, -round - 1}) {
      auto dirty = DecodeOver(fill, entry, stream.expected.size());
      EXPECT_EQ(dirty.bytes, clean.bytes) << round << " over " << fill;
      EXPECT_EQ(dirty.truncated, clean.truncated) << round << " over " << fill;
      // ASSERT, because the messages below are read through both errors: going on with only one of
      // them set would dereference an empty optional.
      ASSERT_EQ(dirty.error.has_value(), clean.error.has_value()) << round << " over " << fill;
      if (clean.error) {
        EXPECT_EQ(dirty.error->message, clean.error->message);
      }
    }
  }
}

TEST(Ppmd8Decoder, ReadsTheHeaderFields) {
  struct Case {
    uint16_t header;
    unsigned order;
    uint64_t memory;
    ppmd8::Restoration restoration;
  };
  // The low four bits hold the order minus 1, the next eight the memory in MiB minus 1, the top
  // four the restoration. So 0x1175 gives 5 + 1 = 6, 0x17 + 1 = 24 MiB and 1, the cut-off.
  const Case cases[] = {
      {0x0001, 2, 1u << 20, ppmd8::Restoration::kRestart},
      {0x0FFF, 16, 256u << 20, ppmd8::Restoration::kRestart},
      {0x1175, 6, 24u << 20, ppmd8::Restoration::kCutOff},
  };
  for (const Case& c : cases) {
    auto options = ParsePpmdHeader(c.header, 5);
    ASSERT_TRUE(options.ok()) << c.header;
    EXPECT_EQ(options->order, c.order);
    EXPECT_EQ(options->memory_size, c.memory);
    EXPECT_EQ(options->restoration, c.restoration);
    EXPECT_EQ(options->size, 5u);
  }
}

TEST(Ppmd8Decoder, RefusesBadHeadersAndFreezing) {
  // The kind matters: freezing, 2 in the top four bits, is a known method we do not offer, while
  // order 1 and the restorations 3 and 15 are damage.
  const std::pair<uint16_t, ErrorKind> refused[] = {
      {0x0000, ErrorKind::kFormat},       // order 1
      {0x1FF0, ErrorKind::kFormat},       // order 1, cut-off
      {0x2005, ErrorKind::kUnsupported},  // restoration by freezing
      {0x3005, ErrorKind::kFormat},       // no such restoration
      {0xF005, ErrorKind::kFormat},
  };
  for (auto [header, kind] : refused) {
    auto options = ParsePpmdHeader(header, 0);
    ASSERT_FALSE(options.ok()) << header;
    EXPECT_EQ(options.error().kind, kind) << header;
  }
  EXPECT_EQ(ParsePpmdHeader(0x2005, 0).error().message,
            "PPMd : restauration du modèle par gel non prise en charge");
}

TEST(Ppmd8Decoder, RefusesModelsAbove256MiBAndDecodesWith256) {
  Ppmd8Options options;
  // One byte over the limit. The message rounds up to 257 Mio, so it does not name the accepted
  // 256 as too large.
  options.memory_size = (256u << 20) + 1;
  auto refused = MakePpmd8Decoder(options);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::kUnsupported);
  EXPECT_EQ(refused.error().message, "Modèle trop grand pour PPMd (257 Mio)");
  // A model that never fills decodes the same in any arena: the header
  // of a 1 MiB stream made to declare 256 MiB.
  auto stream = LoadStream("ppmd-text-o6");
  auto largest = stream.stream;
  // The memory field straddles the two bytes: setting the high four bits of the first and the low
  // four of the second makes it 255, which means 256 MiB. Order and restoration keep their bits.
  largest[0] = static_cast<uint8_t>(largest[0] | 0xF0);
  largest[1] = static_cast<uint8_t>(largest[1] | 0x0F);
  ASSERT_EQ(ParsePpmdHeader(HeaderOf(largest), 0)->memory_size, 256u << 20);
  auto decoded = Decode(largest, stream.expected.size());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.bytes, stream.expected);
}

}  // namespace
}  // namespace unzip::codecs
