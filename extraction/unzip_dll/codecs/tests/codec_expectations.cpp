/*
 * Drives decoders over good, damaged and bit-flipped streams and reports mismatches as gtest
 * failures. The checks take the decoder as a function, which DecodeWith can build from a factory,
 * so they hold no codec details. An ASSERT here leaves only the helper it stands in; the calling
 * test carries on after it.
 */
#include "codecs/tests/codec_expectations.h"

#include <gtest/gtest.h>

#include <random>

#include "codecs/tests/stream_table.h"

namespace unzip::codecs::testing {

DecodeFunction DecodeWith(std::function<std::unique_ptr<StreamDecoder>()> make) {
  // The factory is copied into the returned function, so that function can be kept, even in a
  // namespace-level constant, after this call has ended.
  return [make](std::span<const uint8_t> stream, size_t in_piece, size_t out_piece) {
    auto decoder = make();
    return DecodeInPieces(*decoder, stream, in_piece, out_piece);
  };
}

void ForEachSample(
    const std::function<void(const std::vector<uint8_t>&, const std::string&)>& use) {
  for (int kind = 0; kind < 3; ++kind) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{70000}, size_t{250000}}) {
      auto data = SampleData(kind, size, static_cast<uint32_t>(size * 3 + kind));
      use(data, "kind " + std::to_string(kind) + " size " + std::to_string(size));
    }
  }
}

void ExpectStreamsDecode(const std::string& prefix, const DecodeFunction& decode) {
  const std::pair<size_t, size_t> pieces[] = {{1 << 16, 1 << 16}, {1, 5}, {4099, 1}, {13, 70001}};
  for (const auto& stream : LoadStreams(prefix)) {
    std::span<const uint8_t> body = stream.stream;
    for (auto [in_piece, out_piece] : pieces) {
      bool tiny_pieces = in_piece < 100 || out_piece < 100;
      if (tiny_pieces && stream.expected.size() > 100000) continue;  // slow, not stronger
      auto decoded = decode(body, in_piece, out_piece);
      ASSERT_TRUE(decoded.ok()) << stream.name << " " << in_piece << "/" << out_piece << " "
                                << (decoded.error ? decoded.error->message : "truncated");
      EXPECT_EQ(decoded.bytes, stream.expected) << stream.name;
      // Leftover input fails too: the decoder has to stop exactly at the stream's last byte.
      EXPECT_EQ(decoded.consumed, body.size()) << stream.name;
    }
  }
}

void ExpectEachRefused(const std::vector<uint8_t>& good, std::span<const Damage> damages,
                       const DecodeFunction& decode) {
  for (const Damage& damage : damages) {
    auto stream = good;
    damage.apply(stream);
    auto decoded = decode(stream, 1 << 16, 1 << 16);
    EXPECT_FALSE(decoded.ok()) << damage.what;
    // With no error set, an early end counts as kFormat. A stream that decodes well gets the same
    // kind but has already failed the check above.
    ErrorKind kind = decoded.error ? decoded.error->kind : ErrorKind::kFormat;
    EXPECT_EQ(kind, damage.kind) << damage.what;
  }
}

void ExpectAgreementOnFlips(const std::vector<uint8_t>& good, int rounds, size_t keep,
                            const DecodeFunction& ours, const ReferenceFunction& reference) {
  std::mt19937 random(static_cast<uint32_t>(good.size()));
  for (int round = 0; round < rounds; ++round) {
    auto stream = good;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      // `keep` must be smaller than the stream, or this divides by zero. With 100 bytes and a
      // `keep` of 10, positions 10 to 99 can be hit. Two flips may meet on one bit and cancel, so
      // a round can leave the stream intact.
      size_t at = keep + random() % (stream.size() - keep);
      stream[at] ^= static_cast<uint8_t>(1 << (random() % 8));
    }
    auto expected = reference(stream);
    auto decoded = ours(stream, 3001, 2999);
    ASSERT_EQ(decoded.ok(), expected.has_value()) << "round " << round;
    if (expected) {
      EXPECT_EQ(decoded.bytes, *expected) << "round " << round;
    }
  }
}

}  // namespace unzip::codecs::testing
