#pragma once
// Drives an inflater the ways the library does: whole, or streamed in
// pieces of given sizes on both sides.
#include <optional>
#include <span>

#include "codecs/deflate/inflate.h"
#include "codecs/tests/deflate_samples.h"

namespace unzip::codecs::testing {

// The output, or nothing when the decoder failed (damage or early end).
std::optional<Bytes> StreamInflate(std::span<const uint8_t> in, size_t in_piece, size_t out_piece,
                                   Variant variant = Variant::kDeflate);

}  // namespace unzip::codecs::testing
