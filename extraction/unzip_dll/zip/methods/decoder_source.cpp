/*
 * Presents a compressed source and a stream decoder as one source of decompressed bytes. Each read
 * refills a fixed input buffer when it is used up, then runs the decoder until it produces
 * something, ends or fails. The source and the decoder are owned here and live as long as the
 * stream.
 */
#include "zip/methods/decoder_source.h"

#include "codecs/shared/raw_buffer.h"

namespace unzip {
namespace {

class DecoderSource final : public ByteSource {
 public:
  DecoderSource(std::unique_ptr<ByteSource> compressed,
                std::unique_ptr<codecs::StreamDecoder> decoder, std::string name)
      : compressed_(std::move(compressed)),
        decoder_(std::move(decoder)),
        name_(std::move(name)),
        input_(kInputSize) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    while (!ended_ && !out.empty()) {
      // Refill only once all input is consumed, since Refill overwrites the buffer from its start.
      if (next_ == filled_ && !input_ended_) {
        if (Status refilled = Refill(); !refilled) return refilled.error();
      }
      std::span<const uint8_t> pending(input_.data() + next_, filled_ - next_);
      // The last argument turns true only after a refill returned zero bytes, so the decoder can
      // still flush output it holds back.
      auto step = decoder_->Decode(pending, out, input_ended_ && next_ == filled_);
      if (!step) return Named(step.error());
      next_ += step->consumed;
      ended_ = step->ended;
      // Output is returned even when the decoder has just ended; the next call then skips the loop
      // and returns 0.
      if (step->produced > 0) return step->produced;
      bool stuck = step->consumed == 0 && !step->ended;
      // No progress with no input left means the stream stopped before its end marker.
      if (stuck && input_ended_ && next_ == filled_) return Truncated();
    }
    return size_t{0};
  }

  Status Finish() override { return compressed_->Finish(); }

 private:
  static constexpr size_t kInputSize = 64 * 1024;

  Status Refill() {
    auto got = compressed_->Read(input_.span());
    if (!got) return got.error();
    next_ = 0;
    filled_ = *got;
    input_ended_ = *got == 0;
    return Status::Ok();
  }

  // Damage reads the same for every method; the decoder's own reason is
  // kept for a verbose run.
  Error Named(const Error& error) const {
    if (error.kind == ErrorKind::kFormat) {
      return Error{ErrorKind::kFormat, "Données compressées invalides : " + name_, error.message};
    }
    return Error{error.kind, error.message + " : " + name_};
  }

  Error Truncated() const {
    return Error{ErrorKind::kFormat, "Données compressées tronquées : " + name_};
  }

  std::unique_ptr<ByteSource> compressed_;
  std::unique_ptr<codecs::StreamDecoder> decoder_;
  std::string name_;
  codecs::RawBuffer<uint8_t> input_;  // read only below filled_
  size_t next_ = 0;
  size_t filled_ = 0;
  bool input_ended_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeDecoderSource(std::unique_ptr<ByteSource> compressed,
                                              std::unique_ptr<codecs::StreamDecoder> decoder,
                                              std::string name) {
  return std::make_unique<DecoderSource>(std::move(compressed), std::move(decoder),
                                         std::move(name));
}

}  // namespace unzip
