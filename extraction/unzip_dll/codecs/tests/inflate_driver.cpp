/*
 * Streams a compressed input through the decoder with bounded windows on both sides and gathers
 * what each call writes. The input window moves on only once it is used up.
 */
#include "codecs/tests/inflate_driver.h"

#include <algorithm>

namespace unzip::codecs::testing {

std::optional<Bytes> StreamInflate(std::span<const uint8_t> in, size_t in_piece, size_t out_piece,
                                   Variant variant) {
  auto decoder = MakeInflateDecoder(variant);
  Bytes out;
  Bytes piece(out_piece);
  size_t next = 0;
  // Like the reader: a piece is offered until the decoder took all of it.
  size_t piece_end = std::min(in.size(), in_piece);
  for (;;) {
    bool last = piece_end == in.size();
    auto step = decoder->Decode(in.subspan(next, piece_end - next), piece, last);
    if (!step) return std::nullopt;
    next += step->consumed;
    out.insert(out.end(), piece.begin(), piece.begin() + step->produced);
    if (step->ended) return out;
    if (next == piece_end) {
      // Output still pending keeps the loop alive; only a call that neither takes nor gives
      // anything proves the input was cut.
      if (last && step->consumed == 0 && step->produced == 0) return std::nullopt;  // early end
      piece_end = std::min(in.size(), piece_end + in_piece);
    }
  }
}

}  // namespace unzip::codecs::testing
