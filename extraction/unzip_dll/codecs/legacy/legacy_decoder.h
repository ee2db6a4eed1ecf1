#pragma once
// What the PKZIP methods before deflate (shrink, reduce, implode) share:
// bits least significant first, no end code (the stream ends where the
// entry's size is reached) and steps of a bounded number of bits. A step
// runs once that many bits are at hand, or the input has ended; a step
// that then reads past the end makes the stream truncated.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/shared/lsb_bit_reader.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

class LegacyDecoder : public StreamDecoder {
 public:
  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) final;

 protected:
  explicit LegacyDecoder(int step_bits) : step_bits_(step_bits) {}

  // Hands out decoded bytes not yet given; returns how many.
  virtual size_t Flush(std::span<uint8_t> out) = 0;
  // Every byte of the entry was handed out.
  virtual bool Finished() const = 0;
  // Decodes what the next step_bits bits (at most) hold.
  virtual Status Step(LsbBitReader& bits) = 0;

 private:
  LsbBitReader bits_;
  int step_bits_;
  bool truncated_ = false;
};

}  // namespace unzip::codecs
