#pragma once
// PPMd variant I, revision 1 (method 98): the range-coded symbols after the
// ZIP entry's 2-byte header. The stream decodes to the entry's size, then
// must hold the end mark and nothing after it, as 7-Zip requires.
#include <cstdint>
#include <memory>

#include "codecs/ppmd/ppmd8_model.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

struct Ppmd8Options {
  unsigned order = 6;                         // 2 to 16
  uint64_t memory_size = uint64_t{16} << 20;  // the model's arena, in bytes
  ppmd8::Restoration restoration = ppmd8::Restoration::kRestart;
  uint64_t size = 0;  // bytes the stream decodes to
};

constexpr size_t kPpmdHeaderSize = 2;

// The header of a ZIP entry's PPMd data (little-endian): order - 1 in bits
// 0-3, memory in MiB - 1 in bits 4-11, restoration in bits 12-15 (the
// third method, freezing, is refused).
Result<Ppmd8Options> ParsePpmdHeader(uint16_t header, uint64_t size);

// "Modèle trop grand pour PPMd (N Mio)" with code 13 above
// kMaxDecoderMemory; the arena is allocated here, once.
Result<std::unique_ptr<StreamDecoder>> MakePpmd8Decoder(const Ppmd8Options& options);

}  // namespace unzip::codecs
