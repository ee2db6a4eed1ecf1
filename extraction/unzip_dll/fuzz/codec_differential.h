#pragma once
// What the decoder fuzz targets share: our decoder run over the input in
// fuzzed pieces, then held against a reference library's verdict on the
// same stream (both fail or both give the same bytes).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"
#include "fuzz/fuzz_support.h"

namespace unzip::fuzz {

// The piece sizes every decoder target reads first (2 bytes each).
struct Pieces {
  size_t in;
  size_t out;
};
inline Pieces ReadPieces(FuzzedBytes& fuzzed) {
  size_t in = 1 + fuzzed.U16();
  return {in, size_t{1} + fuzzed.U16()};
}

// Output past this is not compared: larger streams take no other path.
constexpr size_t kMaxCodecOutput = 2u << 20;

struct CodecOutcome {
  std::vector<uint8_t> bytes;
  bool ok = false;          // the stream ended cleanly
  bool refused = false;     // kUnsupported: a limit of ours, not a verdict
  bool over_limit = false;  // stopped at kMaxCodecOutput
  std::string error;        // why it failed, when it did
};

// Feeds `stream` `in_piece` bytes at a time into `out_piece` bytes of room.
CodecOutcome RunDecoder(codecs::StreamDecoder& decoder, std::span<const uint8_t> stream,
                        size_t in_piece, size_t out_piece);

// `reference`: the library's bytes, or null when it refused the stream;
// `reference_full` when it stopped at the output limit.
void CheckAgreement(const CodecOutcome& ours, const std::optional<std::vector<uint8_t>>& reference,
                    bool reference_full);

}  // namespace unzip::fuzz
