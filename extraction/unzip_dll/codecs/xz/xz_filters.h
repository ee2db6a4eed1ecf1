#pragma once
// The filters xz chains before LZMA2, undone in place on decoded bytes:
// delta and the x86 branch converter (BCJ).
#include <cstdint>
#include <memory>
#include <span>

namespace unzip::codecs {

class XzFilter {
 public:
  virtual ~XzFilter() = default;
  // Undoes the filter on `data`, which continues the bytes given before
  // from where the last call stopped. Returns how many leading bytes are
  // final; the rest comes again with more bytes behind it, or, with
  // `last`, is final as it is.
  virtual size_t Undo(std::span<uint8_t> data, bool last) = 0;
};

// `distance` 1 to 256.
std::unique_ptr<XzFilter> MakeDeltaFilter(unsigned distance);
std::unique_ptr<XzFilter> MakeX86Filter(uint32_t start_offset);

}  // namespace unzip::codecs
