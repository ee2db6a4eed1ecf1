#pragma once
// Method 6, imploding: LZ77 over a 4 or 8 KiB window, with lengths,
// distances and (with three trees) literals coded by Shannon-Fano codes.
// The codes come first, as run-length coded bit lengths; then each symbol
// is a flag bit, then a literal, or the distance's low 6 or 7 bits, its
// high bits, the length (63 and above take an extra byte). Distances
// before the start of the output read zeros, as PKWARE's description of
// the method says and 7-Zip does.
#include <cstdint>
#include <memory>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

struct ImplodeOptions {
  uint64_t size = 0;          // the entry's uncompressed size, where the stream ends
  bool large_window = false;  // 8 KiB (general-purpose bit 1), else 4 KiB
  bool literal_tree = false;  // three trees (bit 2), else literals are raw bytes
};

std::unique_ptr<StreamDecoder> MakeImplodeDecoder(const ImplodeOptions& options);

}  // namespace unzip::codecs
