#pragma once
// A raw LZMA stream (method 14 once its ZIP prefix is read): the range
// coded symbols after the properties, ending at a known size, with or
// without the end-of-stream marker, or at the marker when no size is known.
#include <cstdint>
#include <memory>
#include <optional>

#include "codecs/lzma/lzma_core.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

struct LzmaStreamOptions {
  LzmaProperties properties;
  uint32_t dictionary_size = 0;
  std::optional<uint64_t> size;  // bytes the stream decodes to, when known
  bool marker_required = false;  // the end marker must follow the last byte
};

// "Dictionnaire trop grand pour METHOD (N Mio)" with code 13 above
// kMaxDecoderMemory, before anything is allocated.
Status CheckDictionarySize(uint64_t size, const char* method);

// The dictionary is allocated here, once: the declared size, or less when
// the stream is known to be shorter.
Result<std::unique_ptr<StreamDecoder>> MakeLzmaDecoder(const LzmaStreamOptions& options);

}  // namespace unzip::codecs
