/*
 * Gives the xz decoder this program's UpdateCrc32 for its CRC-32 work; of the entry, only the name
 * is used.
 */
#include "zip/methods/xz_method.h"

#include "codecs/xz/xz_decoder.h"
#include "zip/methods/decoder_source.h"
#include "zip/methods/methods.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeXzSource(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), codecs::MakeXzDecoder(UpdateCrc32), entry.name);
}

}  // namespace unzip
