#pragma once
// Method 1, shrinking: LZW with codes of 9 to 13 bits, least significant
// bit first. Code 256 announces a control code: 1 widens the codes by one
// bit, 2 frees every code that is no other code's prefix (a partial
// clear). A new code takes the lowest free number.
//
// A code whose string passes through a freed code is refused as damage:
// the freed code's string is gone, and 7-Zip makes up bytes of its own
// there.
#include <cstdint>
#include <memory>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

// `size`: the entry's uncompressed size, where the stream ends.
std::unique_ptr<StreamDecoder> MakeShrinkDecoder(uint64_t size);

}  // namespace unzip::codecs
