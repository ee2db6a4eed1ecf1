/*
 * Feeds a decoder input that grows by one piece at a time and gathers its output until the stream
 * ends, the decoder fails or the input runs out.
 */
#include "codecs/tests/decode_all.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace unzip::codecs::testing {

Decoded DecodeAll(StreamDecoder& decoder, const std::string& input, size_t in_piece,
                  size_t out_piece) {
  Decoded decoded;
  std::vector<uint8_t> out(out_piece);
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  size_t next = 0;   // first byte not yet consumed
  size_t given = 0;  // bytes handed to the decoder so far
  for (;;) {
    const bool ended = given == input.size();
    auto step = decoder.Decode({bytes + next, given - next}, out, ended);
    if (!step) {
      decoded.error = step.error();
      return decoded;
    }
    next += step->consumed;
    decoded.data.append(out.begin(), out.begin() + static_cast<ptrdiff_t>(step->produced));
    if (step->ended) return decoded;
    if (step->consumed == 0 && step->produced == 0) {
      if (ended) {
        decoded.truncated = true;
        return decoded;
      }
      // More input is given only after a call that neither consumed nor produced, so pending
      // output is drained first. With 10 bytes and pieces of 4, `given` can go 0, 4, 8, 10. An
      // `in_piece` of zero would loop forever on a decoder waiting for input.
      given = std::min(input.size(), std::max(given, next) + in_piece);
    }
  }
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace unzip::codecs::testing
