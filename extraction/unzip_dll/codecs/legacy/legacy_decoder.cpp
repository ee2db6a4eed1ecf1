#include "codecs/legacy/legacy_decoder.h"

namespace unzip::codecs {

Result<DecodeStep> LegacyDecoder::Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                         bool input_ended) {
  // What a truncated step decoded is zeros, not data: it is never handed out.
  if (truncated_) return DecodeStep{};
  DecodeStep step;
  for (;;) {
    step.produced += Flush(out.subspan(step.produced));
    if (Finished()) {
      step.ended = true;
      return step;
    }
    if (step.produced == out.size()) return step;
    step.consumed += bits_.Fill(in.subspan(step.consumed));
    if (bits_.available() < step_bits_ && !input_ended) return step;
    if (Status stepped = Step(bits_); !stepped) return stepped.error();
    if (bits_.overran()) {
      truncated_ = true;
      return step;
    }
  }
}

}  // namespace unzip::codecs
