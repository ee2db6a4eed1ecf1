/*
 * Puts off building the LZMA decoder until the nine bytes that describe it have arrived.
 * MakeLzmaSource takes the size and the marker flag from the entry, and the prefixed decoder calls
 * MakeDecoder once the header is full, so a bad header shows up while decoding and not when the
 * source is made.
 */
#include "zip/methods/lzma_method.h"

#include "codecs/lzma/lzma_decoder.h"
#include "support/little_endian.h"
#include "zip/methods/decoder_source.h"
#include "zip/methods/prefixed_decoder.h"

namespace unzip {
namespace {

constexpr size_t kPrefixSize = 4;
constexpr size_t kPropertiesSize = 5;
constexpr uint16_t kEndMarkerFlag = 0x0002;

// The prefix and properties describe the decoder of the rest.
Result<std::unique_ptr<codecs::StreamDecoder>> MakeDecoder(std::span<const uint8_t> header,
                                                           uint64_t size, bool marker_required) {
  // Bytes 05 00 read as 5. Another size would move the start of the compressed data away from the
  // fixed nine bytes skipped.
  uint16_t properties_size = LoadLittle16(header.data() + 2);
  if (properties_size != kPropertiesSize) {
    return Error{ErrorKind::kFormat, "propriétés LZMA de taille inattendue"};
  }
  auto properties = codecs::ParseLzmaProperties(header[kPrefixSize]);
  if (!properties) return properties.error();
  codecs::LzmaStreamOptions options;
  options.properties = *properties;
  // Bytes 5 to 8, low byte first: 00 00 10 00 is 0x00100000, 1 MiB.
  const uint8_t* dictionary = header.data() + kPrefixSize + 1;
  options.dictionary_size = LoadLittle32(dictionary);
  options.size = size;
  options.marker_required = marker_required;
  return codecs::MakeLzmaDecoder(options);
}

}  // namespace

std::unique_ptr<ByteSource> MakeLzmaSource(std::unique_ptr<ByteSource> compressed,
                                           const ZipEntry& entry) {
  const uint64_t size = entry.uncompressed_size;
  const bool marker_required = (entry.flags & kEndMarkerFlag) != 0;
  // Captured by value, because the callback runs at decode time, when `entry` may be gone.
  auto decoder = MakePrefixedDecoder(kPrefixSize + kPropertiesSize,
                                     [size, marker_required](std::span<const uint8_t> header) {
                                       return MakeDecoder(header, size, marker_required);
                                     });
  return MakeDecoderSource(std::move(compressed), std::move(decoder), entry.name);
}

}  // namespace unzip
