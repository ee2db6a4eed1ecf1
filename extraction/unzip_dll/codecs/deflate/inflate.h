#pragma once
// Deflate (method 8) and Deflate64 (method 9): a whole stream from memory
// into memory, or a stream decoder that keeps its own window.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/deflate/deflate_alphabets.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

using inflate::Variant;

enum class WholeInflateOutcome {
  kEnded,      // the stream ended within `out`
  kDamaged,    // not a valid stream
  kTruncated,  // the input ended inside the stream
  kTooLong,    // the stream goes on past the end of `out`
};

struct WholeInflate {
  WholeInflateOutcome outcome;
  size_t produced;
};

WholeInflate InflateWhole(std::span<const uint8_t> in, std::span<uint8_t> out, Variant variant);

// Holds the window (32 or 64 KiB) plus 64 KiB of output not yet handed on.
std::unique_ptr<StreamDecoder> MakeInflateDecoder(Variant variant);

}  // namespace unzip::codecs
