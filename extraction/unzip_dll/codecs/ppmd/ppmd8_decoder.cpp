#include "codecs/ppmd/ppmd8_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/shared/raw_buffer.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr size_t kInputSize = 64 * 1024;
// More than any one symbol reads: a few bytes for each of the (at most 17)
// contexts it goes through.
constexpr size_t kSymbolMargin = 4096;

constexpr char kDamagedStream[] = "flux PPMd invalide";

class Ppmd8Decoder final : public StreamDecoder {
 public:
  Ppmd8Decoder(const Ppmd8Options& options, std::unique_ptr<ppmd8::SubAllocator> arena)
      : options_(options),
        model_(std::move(arena)),
        input_(kInputSize + kSymbolMargin),
        left_(options.size) {}

  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) override {
    DecodeStep step;
    if (truncated_) return step;
    Compact(in.size());
    step.consumed = std::min(in.size(), input_.size() - filled_);
    std::memcpy(input_.data() + filled_, in.data(), step.consumed);
    filled_ += step.consumed;
    const bool complete = input_ended && step.consumed == in.size();
    if (!started_) {
      if (filled_ < ppmd8::RangeDecoder::kInitBytes) return step;
      rc_.SetInput(input_.data(), input_.data() + filled_);
      if (!rc_.Init()) return DamagedStream(kDamagedStream);
      model_.Start(options_.order, options_.restoration);
      next_ = ppmd8::RangeDecoder::kInitBytes;
      started_ = true;
    }
    auto decoded = DecodeSymbols(out, complete);
    if (!decoded) return decoded.error();
    step.produced = *decoded;
    if (left_ == 0 && !end_seen_ && !truncated_) {
      if (Status end = DecodeEndMark(complete); !end) return end.error();
    }
    if (end_seen_) {
      if (next_ != filled_) return DamagedStream(kDamagedStream);  // bytes after the end mark
      step.ended = complete;
    }
    return step;
  }

 private:
  // Moves the unread input to the front once half the buffer is read, or
  // sooner when decoding cannot go on without the input offered.
  void Compact(size_t offered) {
    const bool starved = filled_ - next_ < kSymbolMargin && input_.size() - filled_ < offered;
    if (!started_ || next_ == 0 || (next_ < kInputSize / 2 && !starved)) return;
    std::memmove(input_.data(), input_.data() + next_, filled_ - next_);
    filled_ -= next_;
    next_ = 0;
  }

  // Symbols into `out` while the input surely holds them; the count.
  Result<size_t> DecodeSymbols(std::span<uint8_t> out, bool complete) {
    const uint8_t* end = input_.data() + filled_;
    const uint8_t* safe_end = complete ? end : end - std::min(filled_, kSymbolMargin);
    rc_.SetInput(input_.data() + next_, end);
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(out.size(), left_));
    size_t produced = 0;
    // A complete input is decoded to its last byte, and past it if it must.
    while (produced < wanted && (complete || rc_.next() < safe_end)) {
      int symbol = model_.DecodeSymbol(rc_);
      if (rc_.overran()) return Overran(complete, produced);
      if (symbol < 0)
        return DamagedStream(kDamagedStream);  // the end mark too: the entry is longer
      out[produced++] = static_cast<uint8_t>(symbol);
    }
    left_ -= produced;
    next_ = static_cast<size_t>(rc_.next() - input_.data());
    return produced;
  }

  Status DecodeEndMark(bool complete) {
    const uint8_t* end = input_.data() + filled_;
    if (!complete && filled_ - next_ < kSymbolMargin) return Status::Ok();
    rc_.SetInput(input_.data() + next_, end);
    int symbol = model_.DecodeSymbol(rc_);
    if (rc_.overran()) {
      truncated_ = true;
      return Status::Ok();
    }
    next_ = static_cast<size_t>(rc_.next() - input_.data());
    if (symbol != ppmd8::kEndMark || !rc_.finished()) return DamagedStream(kDamagedStream);
    end_seen_ = true;
    return Status::Ok();
  }

  // Reading past the input is its early end, or a bug of ours if more was
  // to come.
  Result<size_t> Overran(bool complete, size_t produced) {
    if (!complete) return Error{ErrorKind::kInternal, "PPMd : symbole plus long que prévu"};
    truncated_ = true;
    left_ -= produced;
    return produced;
  }

  Ppmd8Options options_;
  ppmd8::Model model_;
  ppmd8::RangeDecoder rc_;
  RawBuffer<uint8_t> input_;  // read only below filled_
  size_t filled_ = 0;
  size_t next_ = 0;  // first byte the range decoder has not read
  uint64_t left_;
  bool started_ = false;
  bool end_seen_ = false;
  bool truncated_ = false;
};

}  // namespace

Result<Ppmd8Options> ParsePpmdHeader(uint16_t header, uint64_t size) {
  Ppmd8Options options;
  options.order = (header & 0xF) + 1u;
  options.memory_size = uint64_t{((header >> 4) & 0xFFu) + 1u} << 20;
  const unsigned restoration = header >> 12;
  options.size = size;
  if (options.order < ppmd8::kMinOrder || restoration > 2) return DamagedStream(kDamagedStream);
  if (restoration == 2) {
    return Error{ErrorKind::kUnsupported,
                 "PPMd : restauration du modèle par gel non prise en charge"};
  }
  options.restoration = static_cast<ppmd8::Restoration>(restoration);
  return options;
}

Result<std::unique_ptr<StreamDecoder>> MakePpmd8Decoder(const Ppmd8Options& options) {
  if (options.memory_size > kMaxDecoderMemory) {
    return Error{ErrorKind::kUnsupported,
                 "Modèle trop grand pour PPMd (" +
                     std::to_string((options.memory_size + (1u << 20) - 1) >> 20) + " Mio)"};
  }
  if (options.order < ppmd8::kMinOrder || options.order > ppmd8::kMaxOrder ||
      options.memory_size < (1u << 11)) {
    return Error{ErrorKind::kArguments, "PPMd : paramètres invalides"};
  }
  auto arena = ppmd8::SubAllocator::Create(static_cast<uint32_t>(options.memory_size));
  if (!arena) {
    return Error{ErrorKind::kInternal, "Mémoire insuffisante pour le modèle PPMd (" +
                                           std::to_string(options.memory_size >> 20) + " Mio)"};
  }
  return std::unique_ptr<StreamDecoder>(std::make_unique<Ppmd8Decoder>(options, std::move(arena)));
}

}  // namespace unzip::codecs
