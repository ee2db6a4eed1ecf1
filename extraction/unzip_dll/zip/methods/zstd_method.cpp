/*
 * Wraps a zstd decoder that takes no settings from the entry, which lets both zstd ids in the
 * method table share it.
 */
#include "zip/methods/zstd_method.h"

#include "codecs/zstd/zstd_decoder.h"
#include "zip/methods/decoder_source.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeZstdDecompressor(std::unique_ptr<ByteSource> compressed,
                                                 const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), std::make_unique<codecs::ZstdDecoder>(),
                           entry.name);
}

}  // namespace unzip
