#pragma once
// Drives a decoder over a whole input the way the reader does, in pieces
// of chosen sizes on both sides, for the codec tests.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs::testing {

struct PiecewiseResult {
  std::vector<uint8_t> bytes;
  std::optional<Error> error;  // set when decoding failed
  bool truncated = false;      // the input ended before the stream did
  size_t consumed = 0;         // input taken up to the end (or the failure)
  bool ok() const { return !error && !truncated; }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// How the input is shown to the decoder.
enum class Feeding {
  // At most `in_piece` bytes from the first one not taken; a decoder that
  // takes none of them is at fault.
  kTakesInput,
  // `in_piece` bytes more each time the decoder takes nothing, for one
  // that waits until a whole record is there.
  kWaitsForInput,
};

PiecewiseResult DecodeInPieces(StreamDecoder& decoder, std::span<const uint8_t> input,
                               size_t in_piece = 1 << 16, size_t out_piece = 1 << 16,
                               Feeding feeding = Feeding::kTakesInput);

std::vector<uint8_t> Bytes(std::string_view text);

// CRC-32 of the ZIP format, bit by bit, continued like zlib's crc32().
uint32_t SlowCrc32(uint32_t crc, std::span<const uint8_t> bytes);

// Deterministic test data: text-like, runs, and noise, by `kind`.
std::vector<uint8_t> SampleData(int kind, size_t size, uint32_t seed = 1);

}  // namespace unzip::codecs::testing
