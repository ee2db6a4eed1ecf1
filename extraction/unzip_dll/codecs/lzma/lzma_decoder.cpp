/*
 * Gathers input in a buffer of its own, runs LzmaCore on it into the window and flushes the window
 * to the caller. Decode first drops the bytes already used, then tops up the buffer and repeats
 * flush and Advance until output is full, input runs short or the stream ends. left_ counts down
 * the known size and decides whether Advance expects data or only the end. A stream that is cut
 * short hands out what it has and never reports ended.
 */
#include "codecs/lzma/lzma_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr size_t kInputSize = 64 * 1024;
constexpr char kDamagedStream[] = "flux LZMA invalide";

class LzmaDecoder final : public StreamDecoder {
 public:
  explicit LzmaDecoder(const LzmaStreamOptions& options)
      : options_(options),
        core_(options.properties.lc + options.properties.lp),
        input_(kInputSize + RangeDecoder::kMaxSymbolInput, 0),
        left_(options.size.value_or(UINT64_MAX)) {
    // A stream never reaches back further than its own length, so a known smaller size saves
    // memory.
    uint64_t needed =
        std::min<uint64_t>(options.dictionary_size, options.size.value_or(UINT64_MAX));
    window_.Allocate(static_cast<size_t>(needed));
    core_.Reset(options.properties);
  }

  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) override {
    DecodeStep step;
    Compact();
    step.consumed = std::min(in.size(), kInputSize - filled_);
    std::memcpy(input_.data() + filled_, in.data(), step.consumed);
    filled_ += step.consumed;
    // Input is complete only once its last byte is in the buffer, not merely when the caller has
    // no more.
    bool complete = input_ended && step.consumed == in.size();
    for (;;) {
      step.produced += window_.Flush(out.subspan(step.produced));
      if (ended_ || truncated_) {
        step.ended = ended_ && window_.flushed();
        return step;
      }
      if (step.produced == out.size()) return step;
      if (window_.at_end()) window_.Wrap();
      auto progressed = Advance(complete);
      if (!progressed) return progressed.error();
      if (!*progressed) return step;
    }
  }

 private:
  void Compact() {
    // Before Init, rc_.next does not point into the buffer yet; after a truncation it may lie past
    // filled_, and the subtraction would wrap.
    if (!started_ || truncated_ || ended_) return;
    size_t used = static_cast<size_t>(rc_.next - input_.data());
    std::memmove(input_.data(), rc_.next, filled_ - used);
    filled_ -= used;
    rc_.next = input_.data();
  }

  // One run of the core; false when it needs input that is not there yet.
  Result<bool> Advance(bool complete) {
    if (!started_) {
      if (filled_ < RangeDecoder::kInitBytes) return Stalled(complete);
      if (!rc_.Init(input_.data())) return DamagedStream(kDamagedStream);
      started_ = true;
    }
    const uint8_t* end = input_.data() + filled_;
    // While more input may come, symbols start only with more than kMaxSymbolInput bytes ahead.
    // Once it is complete, they may run up to the end and into the padding, and the check of
    // rc_.next below catches an overrun.
    const uint8_t* stop =
        complete ? end + 1 : end - std::min(filled_, RangeDecoder::kMaxSymbolInput);
    size_t start = window_.position();
    bool at_size = left_ == 0;
    size_t room = window_.size() - start;
    // At the known size only the end marker may follow: room for one byte
    // shows anything else.
    size_t limit = start + (at_size ? 1 : static_cast<size_t>(std::min<uint64_t>(room, left_)));
    // Without a required marker, a range decoder that is finished at the known size ends the
    // stream; otherwise the core runs once more to look for a marker.
    if (at_size && !options_.marker_required && rc_.finished()) return Finish();
    LzmaStop stop_reason = core_.Decode(rc_, stop, window_, limit);
    if (rc_.next > end) {
      window_.Discard();
      return Stalled(complete);
    }
    if (stop_reason == LzmaStop::kEndMarker) return EndMarker();
    if (stop_reason == LzmaStop::kDamaged) return DamagedStream(kDamagedStream);
    size_t produced = window_.position() - start;
    if (at_size)
      return produced > 0 ? Result<bool>(DamagedStream(kDamagedStream)) : Result<bool>(false);
    left_ -= produced;
    // A match that runs on past the known size is damage.
    if (left_ == 0 && core_.pending() > 0) return DamagedStream(kDamagedStream);
    return stop_reason == LzmaStop::kLimit || produced > 0;
  }

  Result<bool> EndMarker() {
    // left_ is current here although this run has not been subtracted: with bytes still due, a
    // marker means that the stream ends too early.
    bool size_matches = !options_.size || left_ == 0;
    if (!size_matches || !rc_.finished()) return DamagedStream(kDamagedStream);
    return Finish();
  }

  Result<bool> Finish() {
    ended_ = true;
    return true;
  }

  // Out of input: at its end, the stream was cut short.
  Result<bool> Stalled(bool complete) {
    truncated_ = complete;
    return complete;
  }

  LzmaStreamOptions options_;
  LzmaCore core_;
  LzmaWindow window_;
  RangeDecoder rc_;
  std::vector<uint8_t> input_;  // then padding for the last symbols
  size_t filled_ = 0;
  uint64_t left_;
  bool started_ = false;
  bool ended_ = false;
  bool truncated_ = false;
};

}  // namespace

Status CheckDictionarySize(uint64_t size, const char* method) {
  if (size <= kMaxDecoderMemory) return Status::Ok();
  // Rounded up to whole MiB, so that 1048577 bytes are shown as 2.
  return Error{ErrorKind::kUnsupported, std::string("Dictionnaire trop grand pour ") + method +
                                            " (" + std::to_string((size + (1u << 20) - 1) >> 20) +
                                            " Mio)"};
}

Result<std::unique_ptr<StreamDecoder>> MakeLzmaDecoder(const LzmaStreamOptions& options) {
  // The declared size is checked even if a known stream size would make the window smaller.
  if (Status fits = CheckDictionarySize(options.dictionary_size, "LZMA"); !fits) {
    return fits.error();
  }
  return std::unique_ptr<StreamDecoder>(std::make_unique<LzmaDecoder>(options));
}

}  // namespace unzip::codecs
