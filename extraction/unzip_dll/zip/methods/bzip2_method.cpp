/*
 * Joins an entry's compressed stream to a bzip2 decoder; the entry supplies only its name, for
 * error messages.
 */
#include "zip/methods/bzip2_method.h"

#include "codecs/bzip2/bzip2_decoder.h"
#include "zip/methods/decoder_source.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> compressed,
                                            const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), codecs::MakeBzip2Decoder(), entry.name);
}

}  // namespace unzip
