/*
 * Numbers canonical prefix codes by length, then by symbol, and decodes them through tables that
 * Build must fill successfully before Decode or DecodeLong reads them.
 */
#include "codecs/bzip2/bzip2_huffman.h"

namespace unzip::codecs {

bool Bzip2Huffman::Build(std::span<const uint8_t> lengths) {
  std::array<uint16_t, kMaxLength + 1> count{};
  for (uint8_t length : lengths) ++count[length];
  uint32_t code = 0;
  uint16_t index = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    first_code_[length] = code;
    first_index_[length] = index;
    code += count[length];
    index = static_cast<uint16_t>(index + count[length]);
    end_code_[length] = code;
    // Three lengths of 1 give 3 > 2 and fail before sorted_ and fast_ are rebuilt; too few codes
    // pass, leaving gaps that decode as kNoCode.
    if (code > (uint32_t{1} << length)) return false;
    code <<= 1;
  }
  std::array<uint16_t, kMaxLength + 2> next = first_index_;
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    sorted_[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
  }
  fast_.fill(0);
  for (int length = 1; length <= kFastBits; ++length) {
    for (uint32_t c = first_code_[length]; c < end_code_[length]; ++c) {
      uint16_t symbol = sorted_[first_index_[length] + (c - first_code_[length])];
      uint32_t span = uint32_t{1} << (kFastBits - length);
      for (uint32_t low = 0; low < span; ++low) {
        // Every slot starting with the code gets its entry: 3-bit code 5 fills slots 640 to 767.
        fast_[(c << (kFastBits - length)) | low] = static_cast<uint16_t>(symbol << 5 | length);
      }
    }
  }
  return true;
}

uint32_t Bzip2Huffman::DecodeLong(uint32_t peek) const {
  for (int length = kFastBits + 1; length <= kMaxLength; ++length) {
    uint32_t code = peek >> (kMaxLength - length);
    // No lower bound is needed: having passed every shorter length's end, the code is at least
    // first_code_[length].
    if (code < end_code_[length]) {
      uint32_t symbol = sorted_[first_index_[length] + (code - first_code_[length])];
      return symbol << 5 | static_cast<uint32_t>(length);
    }
  }
  // Zero length bits make Decode skip nothing.
  return kNoCode << 5;
}

}  // namespace unzip::codecs
