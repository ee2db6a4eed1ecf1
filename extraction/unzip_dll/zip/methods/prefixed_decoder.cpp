/*
 * Stands in for a decoder that cannot exist before its header is read. Decode fills header_,
 * builds the real decoder, and passes it the rest of the same input; later calls are only
 * forwarded.
 */
#include "zip/methods/prefixed_decoder.h"

#include <algorithm>
#include <vector>

namespace unzip {
namespace {

class PrefixedDecoder final : public codecs::StreamDecoder {
 public:
  PrefixedDecoder(size_t header_size, DecoderFromHeader make)
      : make_(std::move(make)), header_size_(header_size) {
    header_.reserve(header_size);
  }

  Result<codecs::DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                    bool input_ended) override {
    size_t taken = 0;
    if (!decoder_) {
      // With a 9-byte header, 4 bytes held and 20 coming in, 5 are taken and 15 go on to the
      // decoder.
      taken = std::min(in.size(), header_size_ - header_.size());
      header_.insert(header_.end(), in.begin(), in.begin() + static_cast<ptrdiff_t>(taken));
      if (header_.size() < header_size_) return codecs::DecodeStep{taken, 0, false};
      auto made = make_(header_);
      if (!made) return made.error();
      decoder_ = std::move(*made);
    }
    auto step = decoder_->Decode(in.subspan(taken), out, input_ended);
    // The inner decoder counts from after the header, so without this the caller would offer the
    // header bytes again.
    if (step) step->consumed += taken;
    return step;
  }

 private:
  DecoderFromHeader make_;
  size_t header_size_;
  std::vector<uint8_t> header_;
  std::unique_ptr<codecs::StreamDecoder> decoder_;
};

}  // namespace

std::unique_ptr<codecs::StreamDecoder> MakePrefixedDecoder(size_t header_size,
                                                           DecoderFromHeader make) {
  return std::make_unique<PrefixedDecoder>(header_size, std::move(make));
}

}  // namespace unzip
