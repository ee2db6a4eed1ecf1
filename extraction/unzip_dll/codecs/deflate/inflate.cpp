/*
 * Runs the inflater in two ways: straight into the caller's memory for a whole stream, or through
 * a buffer for a stream that comes in pieces. The decoder's buffer holds both the history matches
 * copy from and the output not yet handed on. Each call first hands on what is waiting, and only
 * when nothing is left does it decode more.
 */
#include "codecs/deflate/inflate.h"

#include <algorithm>
#include <cstring>

#include "codecs/deflate/inflater.h"
#include "codecs/shared/raw_buffer.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

using inflate::Inflater;
using inflate::InflateStatus;

class InflateDecoder final : public StreamDecoder {
 public:
  explicit InflateDecoder(Variant variant)
      : inflater_(variant),
        window_size_(inflate::WindowSize(variant)),
        buffer_(window_size_ + kPendingSize) {}

  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool /*input_ended*/) override {
    // No input is consumed while output waits, so everything has been served by the time the
    // buffer slides.
    if (served_ < filled_ || ended_) return DecodeStep{0, Serve(out), AllServed()};
    if (filled_ == buffer_.size()) Slide();
    auto progress = inflater_.Run(in, buffer_.span(), filled_);
    if (progress.status == InflateStatus::kDamaged) return DamagedStream("flux deflate invalide");
    filled_ += progress.produced;
    ended_ = progress.status == InflateStatus::kEnded;
    // Braced initialisers run left to right, so AllServed sees the count Serve has just advanced.
    return DecodeStep{progress.consumed, Serve(out), AllServed()};
  }

 private:
  static constexpr size_t kPendingSize = 64 * 1024;

  size_t Serve(std::span<uint8_t> out) {
    size_t n = std::min(out.size(), filled_ - served_);
    if (n > 0) std::memcpy(out.data(), buffer_.data() + served_, n);
    served_ += n;
    return n;
  }

  bool AllServed() const { return ended_ && served_ == filled_; }

  // Keeps the last window, the most a match can reach back.
  void Slide() {
    // With Deflate the full buffer is 96 KiB: its last 32 KiB move to the front and 64 KiB come
    // free.
    std::memmove(buffer_.data(), buffer_.data() + filled_ - window_size_, window_size_);
    filled_ = served_ = window_size_;
  }

  Inflater inflater_;
  // Declared before buffer_, whose initialiser reads it.
  size_t window_size_;
  RawBuffer<uint8_t> buffer_;
  size_t filled_ = 0;
  size_t served_ = 0;
  bool ended_ = false;
};

}  // namespace

WholeInflate InflateWhole(std::span<const uint8_t> in, std::span<uint8_t> out, Variant variant) {
  // Kept per thread: small entries come by the thousand.
  thread_local auto inflater = std::make_unique<Inflater>(variant);
  // The inflater was built for the thread's first call and may still hold another stream's state
  // or variant.
  inflater->Reset(variant);
  auto progress = inflater->Run(in, out, 0);
  switch (progress.status) {
    case InflateStatus::kEnded:
      return {WholeInflateOutcome::kEnded, progress.produced};
    case InflateStatus::kNeedInput:
      // All the input was given at once, so a wish for more means the stream is cut short.
      return {WholeInflateOutcome::kTruncated, progress.produced};
    case InflateStatus::kOutputFull:
      return {WholeInflateOutcome::kTooLong, progress.produced};
    case InflateStatus::kDamaged:
      break;
  }
  return {WholeInflateOutcome::kDamaged, progress.produced};
}

std::unique_ptr<StreamDecoder> MakeInflateDecoder(Variant variant) {
  return std::make_unique<InflateDecoder>(variant);
}

}  // namespace unzip::codecs
