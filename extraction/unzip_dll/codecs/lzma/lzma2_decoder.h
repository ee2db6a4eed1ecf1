#pragma once
// LZMA2, the chunked form of LZMA inside xz blocks: stored chunks and LZMA
// chunks of known sizes, each able to reset the dictionary, the state or
// the properties, and a zero byte at the end.
#include <cstdint>
#include <memory>

#include "codecs/shared/stream_decoder.h"
#include "support/error.h"

namespace unzip::codecs {

// The dictionary size coded in LZMA2's one property byte; an error for
// values past 40.
Result<uint64_t> Lzma2DictionarySize(uint8_t property);

class Lzma2Decoder : public StreamDecoder {
 public:
  // Allocates the dictionary once (at least 4 KiB); the caller has checked
  // its size.
  static std::unique_ptr<Lzma2Decoder> Make(uint64_t dictionary_size);
  // For the next block: the next chunk must reset the dictionary.
  virtual void Restart() = 0;
  virtual uint64_t dictionary_size() const = 0;
};

}  // namespace unzip::codecs
