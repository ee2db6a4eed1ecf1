/*
 * Steps a streaming decoder through a whole stream and records how it stopped, so that the verdict
 * can be held against a reference. A decoder that breaks its contract aborts through Check, while
 * bad data only shows in the outcome.
 */
#include "fuzz/codec_differential.h"

#include <algorithm>

#include "fuzz/fuzz_support.h"

namespace unzip::fuzz {

CodecOutcome RunDecoder(codecs::StreamDecoder& decoder, std::span<const uint8_t> stream,
                        size_t in_piece, size_t out_piece) {
  CodecOutcome outcome;
  std::vector<uint8_t> out(out_piece);
  size_t consumed = 0;
  // Steps in a row that neither take nor give; the Check below allows them only with no input
  // pending, and three end the loop.
  for (int idle = 0; idle < 3;) {
    auto pending = stream.subspan(consumed, std::min(in_piece, stream.size() - consumed));
    auto step = decoder.Decode(pending, out, consumed + pending.size() == stream.size());
    if (!step) {
      outcome.refused = step.error().kind == ErrorKind::kUnsupported;
      outcome.error = step.error().message;
      Check(step.error().kind == ErrorKind::kFormat || outcome.refused, "unexpected error kind");
      return outcome;
    }
    Check(step->consumed <= pending.size() && step->produced <= out.size(), "step out of bounds");
    consumed += step->consumed;
    outcome.bytes.insert(outcome.bytes.end(), out.begin(), out.begin() + step->produced);
    if (step->ended) {
      outcome.ok = true;
      return outcome;
    }
    // Strictly greater, so output of exactly kMaxCodecOutput bytes may still end cleanly.
    if (outcome.bytes.size() > kMaxCodecOutput) {
      outcome.over_limit = true;
      return outcome;
    }
    bool moved = step->consumed > 0 || step->produced > 0;
    Check(moved || pending.empty(), "decoder took none of its input");
    idle = moved ? 0 : idle + 1;
  }
  return outcome;  // the input ended first
}

void CheckAgreement(const CodecOutcome& ours, const std::optional<std::vector<uint8_t>>& reference,
                    bool reference_full) {
  if (ours.refused || ours.over_limit || reference_full) return;
  // A stream cut short has ok false, so the reference must have failed too.
  Check(ours.ok == reference.has_value(), "one decoder failed where the other succeeded");
  if (ours.ok) Check(ours.bytes == *reference, "decoders disagree on the bytes");
}

}  // namespace unzip::fuzz
