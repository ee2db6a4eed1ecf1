// Deflate and Deflate64 entries: whole where small, else streamed through
// our inflater, or inflated at once into a mapped output when the engine
// asks for it before the first read.
#include <string>

#include "codecs/deflate/inflate.h"
#include "zip/methods/decoder_source.h"
#include "zip/methods/methods.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

class InflateSource final : public ByteSource {
 public:
  InflateSource(std::unique_ptr<ByteSource> compressed, const ZipEntry& entry)
      : compressed_(std::move(compressed)), name_(entry.name), method_(entry.method) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    if (whole_) return size_t{0};  // all of it went to ReadWhole
    if (!stream_) {
      auto variant = method_ == zip::kMethodDeflate64 ? codecs::Variant::kDeflate64
                                                      : codecs::Variant::kDeflate;
      stream_ =
          MakeDecoderSource(std::move(compressed_), codecs::MakeInflateDecoder(variant), name_);
    }
    return stream_->Read(out);
  }

  Status Finish() override { return stream_ ? stream_->Finish() : compressed_->Finish(); }

  Result<bool> ReadWhole(std::span<uint8_t> out) override {
    if (stream_ || whole_) return false;
    Result<bool> whole = InflateMapped(*compressed_, out, method_, name_);
    whole_ = whole && *whole;
    return whole;
  }

 private:
  std::unique_ptr<ByteSource> compressed_;
  std::unique_ptr<ByteSource> stream_;
  std::string name_;
  uint16_t method_;
  bool whole_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeInflater(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry) {
  if (auto whole = MakeWholeInflater(compressed, entry)) return whole;
  return std::make_unique<InflateSource>(std::move(compressed), entry);
}

}  // namespace unzip
