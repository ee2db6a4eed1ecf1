/*
 * Loads recorded legacy streams and checks the decoders against them. Each table row names a pair
 * of files, the packed stream and its expected bytes; the row's method and flags, with the size of
 * the expected bytes, choose and set up the decoder. The expectation helpers then decode the
 * streams in several piece sizes, or cut at many lengths. The bit packer stands apart from the
 * table and builds streams by hand.
 */
#include "codecs/tests/legacy_streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codecs/legacy/implode_decoder.h"
#include "codecs/legacy/reduce_decoder.h"
#include "codecs/legacy/shrink_decoder.h"
#include "test_support/read_file.h"

namespace unzip::codecs::testing {
namespace {

std::vector<LegacyStream> LoadTable() {
  std::ifstream table(std::string(UNZIP_LEGACY_STREAMS_DIR) + "/table.txt");
  std::vector<LegacyStream> streams;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    LegacyStream s;
    fields >> s.name >> s.method >> s.flags;
    std::string base = std::string(UNZIP_LEGACY_STREAMS_DIR) + "/" + s.name;
    s.stream = nimbal::testing::ReadWholeFile<std::vector<uint8_t>>(base + ".in");
    s.expected = nimbal::testing::ReadWholeFile<std::vector<uint8_t>>(base + ".out");
    streams.push_back(std::move(s));
  }
  return streams;
}

}  // namespace

std::vector<LegacyStream> LoadLegacyStreams(const std::string& prefix) {
  std::vector<LegacyStream> chosen;
  for (auto& s : LoadTable()) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (s.name.rfind(prefix, 0) == 0) chosen.push_back(std::move(s));
  }
  // With no stream chosen, a loop over the result would pass without checking anything.
  EXPECT_FALSE(chosen.empty()) << prefix;
  return chosen;
}

LegacyStream LoadLegacyStream(const std::string& name) {
  for (auto& s : LoadTable()) {
    if (s.name == name) return s;
  }
  ADD_FAILURE() << "no stream " << name;
  return {};
}

std::unique_ptr<StreamDecoder> MakeLegacyDecoder(uint16_t method, uint16_t flags, uint64_t size) {
  if (method == 1) return MakeShrinkDecoder(size);
  // Methods 2 to 5 pass on 1 to 4. Whatever is not 1 to 5 falls through to implode.
  if (method >= 2 && method <= 5) return MakeReduceDecoder(size, method - 1);
  ImplodeOptions options;
  options.size = size;
  // The two options are separate bits: flags 6 sets both, flags 2 only the large window.
  options.large_window = (flags & 2) != 0;
  options.literal_tree = (flags & 4) != 0;
  return MakeImplodeDecoder(options);
}

PiecewiseResult DecodeLegacy(const LegacyStream& s, std::span<const uint8_t> stream,
                             size_t in_piece, size_t out_piece) {
  auto decoder = MakeLegacyDecoder(s.method, s.flags, s.expected.size());
  return DecodeInPieces(*decoder, stream, in_piece, out_piece);
}

void ExpectLegacyStreamsDecode(const std::string& prefix) {
  const std::pair<size_t, size_t> pieces[] = {{1 << 16, 1 << 16}, {1, 5}, {4099, 1}, {13, 70001}};
  for (const auto& s : LoadLegacyStreams(prefix)) {
    for (auto [in_piece, out_piece] : pieces) {
      auto decoded = DecodeLegacy(s, s.stream, in_piece, out_piece);
      ASSERT_TRUE(decoded.ok()) << s.name << " " << in_piece << "/" << out_piece << " "
                                << (decoded.error ? decoded.error->message : "truncated");
      EXPECT_EQ(decoded.bytes, s.expected) << s.name;
      EXPECT_EQ(decoded.consumed, s.stream.size()) << s.name;
    }
  }
}

void ExpectEveryEarlyEndTruncated(const LegacyStream& s) {
  // The cuts are dense at the start and then thin out: 0, 1, 2, 3, 5, 7, 10, 14. The full length
  // is left out, since it would decode.
  for (size_t size = 0; size < s.stream.size(); size += 1 + size / 3) {
    auto decoded = DecodeLegacy(s, std::span(s.stream).first(size), 97, 1 << 16);
    EXPECT_TRUE(decoded.truncated) << s.name << " cut at " << size;
    EXPECT_FALSE(decoded.error) << s.name << " cut at " << size;
  }
}

LsbPacker& LsbPacker::Put(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    // used_ starts at 8, so the first bit opens a byte and back() has one to work on. Put(5, 3)
    // then gives 0x05, and Put(1, 1) after it makes that 0x0d.
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << used_++);
  }
  return *this;
}

LsbPacker& LsbPacker::Bytes(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) Put(byte, 8);
  return *this;
}

std::vector<uint8_t> LsbPacker::Take() const { return bytes_; }

}  // namespace unzip::codecs::testing
