#pragma once
// The streams of make_legacy_streams.py, and the decoder each needs: the
// legacy methods take their parameters from the ZIP entry (method, flags,
// size), which the table gives.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"
#include "codecs/tests/piecewise_decode.h"

namespace unzip::codecs::testing {

struct LegacyStream {
  std::string name;
  uint16_t method = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> expected;
};

std::vector<LegacyStream> LoadLegacyStreams(const std::string& prefix);
LegacyStream LoadLegacyStream(const std::string& name);

std::unique_ptr<StreamDecoder> MakeLegacyDecoder(uint16_t method, uint16_t flags, uint64_t size);

// Decodes `stream` with the decoder `s` takes, for s.expected.size() bytes.
PiecewiseResult DecodeLegacy(const LegacyStream& s, std::span<const uint8_t> stream,
                             size_t in_piece = 1 << 16, size_t out_piece = 1 << 16);

// Every stream named PREFIX... decodes to its bytes, in pieces of any size,
// taking the whole stream.
void ExpectLegacyStreamsDecode(const std::string& prefix);

// Every early end of `s` fails as truncated.
void ExpectEveryEarlyEndTruncated(const LegacyStream& s);

// Packs values least significant bit first, for streams written by hand.
class LsbPacker {
 public:
  LsbPacker& Put(uint32_t value, int bits);
  LsbPacker& Bytes(std::span<const uint8_t> bytes);
  std::vector<uint8_t> Take() const;

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 8;  // bits of the last byte in use
};

}  // namespace unzip::codecs::testing
