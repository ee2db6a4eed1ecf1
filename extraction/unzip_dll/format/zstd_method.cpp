/*
 * Puts a fresh zstd decoder for each entry over its compressed source, passing the entry's name
 * along to the decoder source.
 */
#include "zstd_method.h"

#include "decoder_source.h"
#include "zstd_decoder.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeZstdDecompressor(std::unique_ptr<ByteSource> compressed,
                                                 const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), std::make_unique<codecs::ZstdDecoder>(),
                           entry.name);
}

}  // namespace unzip
