/*
 * Turns an entry's size, method id and flags into the settings of three old decoders, then joins
 * each decoder to the compressed bytes through MakeDecoderSource.
 */
#include "zip/methods/legacy_methods.h"

#include "codecs/legacy/implode_decoder.h"
#include "codecs/legacy/reduce_decoder.h"
#include "codecs/legacy/shrink_decoder.h"
#include "zip/methods/decoder_source.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

// These meanings hold for implode alone: LZMA reads the same bit 0x0002 as its end marker flag.
constexpr uint16_t kLargeWindowFlag = 0x0002;
constexpr uint16_t kLiteralTreeFlag = 0x0004;

}  // namespace

std::unique_ptr<ByteSource> MakeShrinkSource(std::unique_ptr<ByteSource> compressed,
                                             const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed),
                           codecs::MakeShrinkDecoder(entry.uncompressed_size), entry.name);
}

std::unique_ptr<ByteSource> MakeReduceSource(std::unique_ptr<ByteSource> compressed,
                                             const ZipEntry& entry) {
  // Ids 2 to 5 become factors 1 to 4: id 4 gives 4 - 2 + 1 = 3. Only the four reduce rows of the
  // method table lead here.
  int factor = entry.method - zip::kMethodReduce1 + 1;
  return MakeDecoderSource(std::move(compressed),
                           codecs::MakeReduceDecoder(entry.uncompressed_size, factor), entry.name);
}

std::unique_ptr<ByteSource> MakeImplodeSource(std::unique_ptr<ByteSource> compressed,
                                              const ZipEntry& entry) {
  codecs::ImplodeOptions options;
  options.size = entry.uncompressed_size;
  // Flags 0x0004 give the literal tree without the large window; 0x0006 gives both.
  options.large_window = (entry.flags & kLargeWindowFlag) != 0;
  options.literal_tree = (entry.flags & kLiteralTreeFlag) != 0;
  return MakeDecoderSource(std::move(compressed), codecs::MakeImplodeDecoder(options), entry.name);
}

}  // namespace unzip
