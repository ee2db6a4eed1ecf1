/*
 * Puts an xz decoder, given UpdateCrc32 as its checksum function, between the compressed source
 * and whoever reads the result.
 */
#include "xz_method.h"

#include "decoder_source.h"
#include "methods.h"
#include "xz_decoder.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeXzSource(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), codecs::MakeXzDecoder(UpdateCrc32), entry.name);
}

}  // namespace unzip
