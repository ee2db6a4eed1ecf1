#pragma once
// Drives a decoder over a whole input the way the reader does, in pieces
// of chosen sizes on both sides, for the codec tests.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs::testing {

struct PiecewiseResult {
  std::vector<uint8_t> bytes;
  std::optional<Error> error;  // set when decoding failed
  bool truncated = false;      // the input ended before the stream did
  size_t consumed = 0;         // input taken up to the end (or the failure)
  bool ok() const { return !error && !truncated; }
};

PiecewiseResult DecodeInPieces(StreamDecoder& decoder, std::span<const uint8_t> input,
                               size_t in_piece = 1 << 16, size_t out_piece = 1 << 16);

std::vector<uint8_t> Bytes(std::string_view text);

// CRC-32 of the ZIP format, bit by bit, continued like zlib's crc32().
uint32_t SlowCrc32(uint32_t crc, std::span<const uint8_t> bytes);

// Deterministic test data: text-like, runs, and noise, by `kind`.
std::vector<uint8_t> SampleData(int kind, size_t size, uint32_t seed = 1);

}  // namespace unzip::codecs::testing
