/*
 * Builds the PPMd decoder only once its header has been gathered, combining the settings found
 * there with the size kept from the entry.
 */
#include "zip/methods/ppmd_method.h"

#include "codecs/ppmd/ppmd8_decoder.h"
#include "support/little_endian.h"
#include "zip/methods/decoder_source.h"
#include "zip/methods/prefixed_decoder.h"

namespace unzip {

std::unique_ptr<ByteSource> MakePpmdSource(std::unique_ptr<ByteSource> compressed,
                                           const ZipEntry& entry) {
  const uint64_t size = entry.uncompressed_size;
  auto decoder = MakePrefixedDecoder(
      codecs::kPpmdHeaderSize,
      [size](std::span<const uint8_t> header) -> Result<std::unique_ptr<codecs::StreamDecoder>> {
        auto options = codecs::ParsePpmdHeader(LoadLittle16(header.data()), size);
        // A refused header becomes an error of the Decode call that completed it; MakePpmdSource
        // itself has returned long before.
        if (!options) return options.error();
        return codecs::MakePpmd8Decoder(*options);
      });
  return MakeDecoderSource(std::move(compressed), std::move(decoder), entry.name);
}

}  // namespace unzip
