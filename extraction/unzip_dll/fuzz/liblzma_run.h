#pragma once
// Runs a liblzma decoder the decoder targets hold ours against, over a
// whole stream into at most kMaxCodecOutput (+1) bytes.
#include <lzma.h>

#include "codecs/shared/raw_buffer.h"
#include "fuzz/codec_differential.h"

namespace unzip::fuzz {

// Null when liblzma refuses the stream; `full` when it ran out of room.
// Ends `decoder`.
inline std::optional<std::vector<uint8_t>> RunLiblzma(lzma_stream& decoder,
                                                      std::span<const uint8_t> stream, bool& full) {
  codecs::RawBuffer<uint8_t> out;
  out.Resize(kMaxCodecOutput + 1);
  decoder.next_in = stream.data();
  decoder.avail_in = stream.size();
  decoder.next_out = out.data();
  decoder.avail_out = out.size();
  lzma_ret rc = lzma_code(&decoder, LZMA_FINISH);
  full = decoder.avail_out == 0 && rc != LZMA_STREAM_END;
  size_t produced = decoder.total_out;
  lzma_end(&decoder);
  if (rc != LZMA_STREAM_END) return std::nullopt;
  return std::vector<uint8_t>(out.data(), out.data() + produced);
}

}  // namespace unzip::fuzz
