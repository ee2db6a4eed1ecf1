#pragma once
// Drives a stream decoder as the reader does, in pieces of given sizes on
// both sides, for the decoders' tests.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs::testing {

struct Decoded {
  std::string data;
  bool truncated = false;      // the input ended before the stream
  std::optional<Error> error;  // the decoder's own failure
  bool ok() const { return !truncated && !error; }
};

Decoded DecodeAll(StreamDecoder& decoder, const std::string& input, size_t in_piece,
                  size_t out_piece);

std::string ReadBytes(const std::filesystem::path& path);

}  // namespace unzip::codecs::testing
