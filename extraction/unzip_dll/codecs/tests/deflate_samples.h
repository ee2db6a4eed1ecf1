#pragma once
// Inputs for the inflater's tests: zlib's raw deflate of varied data, and
// a bit writer for streams made by hand.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace unzip::codecs::testing {

using Bytes = std::vector<uint8_t>;

// Text-like data with repeats near and far, literal runs and byte runs.
Bytes MixedData(size_t size, uint32_t seed);
Bytes RandomData(size_t size, uint32_t seed);

// Raw deflate by zlib at `level` with `strategy` (Z_DEFAULT_STRATEGY, ...).
Bytes ZlibDeflate(std::span<const uint8_t> data, int level, int strategy);

// Deflate's bit order: fields least significant bit first, Huffman codes
// most significant bit first.
class BitWriter {
 public:
  BitWriter& Field(uint32_t value, int bits);
  BitWriter& Code(uint32_t code, int bits);
  BitWriter& AlignToByte();
  BitWriter& Byte(uint8_t value);
  Bytes Finish();

 private:
  Bytes bytes_;
  int used_ = 0;  // bits used in the last byte
};

// Fixed-code helpers: the code of a literal/length symbol and of a distance.
void FixedSymbol(BitWriter& out, uint32_t symbol);
void FixedDistance(BitWriter& out, uint32_t symbol);

}  // namespace unzip::codecs::testing
