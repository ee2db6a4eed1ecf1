/*
 * Runs a streaming decoder over input held in memory, recording its output, the input taken and
 * how it ended, and makes data and checksums to test with. Each call shows the decoder a window
 * from the first byte not taken up to a limit set by the feeding mode. The loop ends on an error,
 * at the stream's end, or when calls stop making progress.
 */
#include "codecs/tests/piecewise_decode.h"

#include <algorithm>
#include <string_view>

namespace unzip::codecs::testing {

PiecewiseResult DecodeInPieces(StreamDecoder& decoder, std::span<const uint8_t> input,
                               size_t in_piece, size_t out_piece, Feeding feeding) {
  PiecewiseResult result;
  std::vector<uint8_t> out(out_piece);
  size_t shown = 0;  // the end of what the decoder sees
  // Three calls in a row without progress mean truncation; any progress sets the count back to 0.
  for (int idle = 0; idle < 3;) {
    if (feeding == Feeding::kTakesInput) {
      shown = result.consumed + std::min(in_piece, input.size() - result.consumed);
    }
    auto pending = input.subspan(result.consumed, shown - result.consumed);
    bool ended = shown == input.size();
    auto step = decoder.Decode(pending, out, ended);
    if (!step) {
      result.error = step.error();
      return result;
    }
    result.consumed += step->consumed;
    result.bytes.insert(result.bytes.end(), out.begin(), out.begin() + step->produced);
    if (step->ended) return result;
    bool moved = step->consumed > 0 || step->produced > 0;
    // Showing more input is not idling, so the count stays as it is until the whole input is
    // visible.
    if (!moved && feeding == Feeding::kWaitsForInput && !ended) {
      shown = std::min(input.size(), shown + in_piece);
      continue;
    }
    if (!moved && !pending.empty() && feeding == Feeding::kTakesInput) {
      result.error = Error{ErrorKind::kInternal, "the decoder took none of its input"};
      return result;
    }
    idle = moved ? 0 : idle + 1;
  }
  result.truncated = true;
  return result;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

uint32_t SlowCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  // Complementing on entry and on return lets a result be passed in again to continue; 0 starts a
  // new checksum.
  crc = ~crc;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xedb88320u : 0);
  }
  return ~crc;
}

std::vector<uint8_t> SampleData(int kind, size_t size, uint32_t seed) {
  static constexpr std::string_view kWords[] = {"mise ",    "à ",  "jour ",     "du ",   "Nimbal ",
                                                "fichier ", "le ", "archive\n", "0123 ", "zz"};
  std::vector<uint8_t> data;
  data.reserve(size);
  // The + 1 keeps seed 0 from giving state 0, which the shifts below would never leave.
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (data.size() < size) {
    uint32_t r = next();
    if (kind == 0) {
      for (char c : kWords[r % 10]) data.push_back(static_cast<uint8_t>(c));
    } else if (kind == 1) {
      data.insert(data.end(), 1 + r % 300, static_cast<uint8_t>(r >> 16));
    } else {
      data.push_back(static_cast<uint8_t>(r >> 11));
    }
  }
  // The last word or run may overshoot: for size 5, "fichier " alone adds 8 bytes.
  data.resize(size);
  return data;
}

}  // namespace unzip::codecs::testing
