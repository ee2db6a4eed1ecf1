/*
 * Decodes the LZMA entries of a ZIP. The nine header bytes are gathered first, a decoder is made
 * from them and from the entry's size and flags, and later calls pass straight to it.
 * MakeLzmaSource joins this to the compressed stream as a byte source.
 */
#include "lzma_method.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoder_source.h"
#include "lzma_decoder.h"

namespace unzip {
namespace {

constexpr size_t kPrefixSize = 4;
constexpr size_t kPropertiesSize = 5;
// Bit 1 of the entry's flags, which for LZMA says that an end marker closes the stream.
constexpr uint16_t kEndMarkerFlag = 0x0002;

// Reads the prefix and properties, then hands the rest to the decoder
// they describe.
class ZipLzmaDecoder final : public codecs::StreamDecoder {
 public:
  explicit ZipLzmaDecoder(const ZipEntry& entry)
      : size_(entry.uncompressed_size), marker_required_((entry.flags & kEndMarkerFlag) != 0) {}

  Result<codecs::DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                    bool input_ended) override {
    size_t taken = 0;
    if (!lzma_) {
      // The header may arrive in pieces: with inputs of 4 and then 10 bytes, the first call takes
      // 4 and produces nothing, the second takes 5 and leaves 5 for the decoder.
      taken = std::min(in.size(), header_.size() - header_filled_);
      std::memcpy(header_.data() + header_filled_, in.data(), taken);
      header_filled_ += taken;
      if (header_filled_ < header_.size()) return codecs::DecodeStep{taken, 0, false};
      auto made = MakeDecoder();
      if (!made) return made.error();
      lzma_ = std::move(*made);
    }
    auto step = lzma_->Decode(in.subspan(taken), out, input_ended);
    // The inner decoder counts from the subspan, so header bytes taken in this call are added;
    // otherwise the caller would offer them again.
    if (step) step->consumed += taken;
    return step;
  }

 private:
  Result<std::unique_ptr<codecs::StreamDecoder>> MakeDecoder() const {
    // Little-endian, from the last two prefix bytes: 05 00 gives 5, the one size accepted.
    uint16_t properties_size = static_cast<uint16_t>(header_[2] | header_[3] << 8);
    if (properties_size != kPropertiesSize) {
      return Error{ErrorKind::kFormat, "propriétés LZMA de taille inattendue"};
    }
    auto properties = codecs::ParseLzmaProperties(header_[kPrefixSize]);
    if (!properties) return properties.error();
    codecs::LzmaStreamOptions options;
    options.properties = *properties;
    const uint8_t* size = header_.data() + kPrefixSize + 1;
    // Little-endian, so 00 00 01 00 gives 65536. The top byte is widened to unsigned first, as 128
    // or more shifted by 24 does not fit an int.
    options.dictionary_size = size[0] | size[1] << 8 | size[2] << 16 | uint32_t{size[3]} << 24;
    options.size = size_;
    options.marker_required = marker_required_;
    return codecs::MakeLzmaDecoder(options);
  }

  uint64_t size_;
  bool marker_required_;
  std::array<uint8_t, kPrefixSize + kPropertiesSize> header_{};
  size_t header_filled_ = 0;
  std::unique_ptr<codecs::StreamDecoder> lzma_;
};

}  // namespace

std::unique_ptr<ByteSource> MakeLzmaSource(std::unique_ptr<ByteSource> compressed,
                                           const ZipEntry& entry) {
  return MakeDecoderSource(std::move(compressed), std::make_unique<ZipLzmaDecoder>(entry),
                           entry.name);
}

}  // namespace unzip
