// Our PPMd decoder on any bytes, with no library to judge it (none decodes
// variant I): it must never crash, hang or reach outside its arena, and
// must say the same fed whole or in fuzzed pieces, over an arena left
// zeroed or left full of 0xFF by an earlier entry. Layout: input piece
// size, output piece size (2 bytes each), the entry's 2-byte header, the
// entry's size (4 bytes), then the stream.
#include <algorithm>
#include <cstring>

#include "codecs/ppmd/ppmd8_decoder.h"
#include "codecs/shared/block_cache.h"
#include "codecs/shared/raw_buffer.h"
#include "fuzz/codec_differential.h"
#include "fuzz/fuzz_support.h"

namespace {

using unzip::fuzz::Check;
using unzip::fuzz::CodecOutcome;

// Small models fill and restore sooner; sizes short enough to keep each
// input quick.
constexpr uint16_t kMemoryMask = 0xFC3F;  // 1 to 4 MiB
constexpr uint32_t kMaxSize = 1u << 18;

CodecOutcome Run(const unzip::codecs::Ppmd8Options& options, std::span<const uint8_t> stream,
                 size_t in_piece, size_t out_piece, uint8_t left_in_arena) {
  unzip::codecs::BlockCache cache;
  unzip::codecs::BlockCache::Scope keeping(cache);
  {
    unzip::codecs::RawBuffer<uint8_t> left(static_cast<size_t>(options.memory_size));
    std::memset(left.data(), left_in_arena, left.size());
  }
  auto decoder = unzip::codecs::MakePpmd8Decoder(options);
  Check(decoder.ok(), "a model of at most 4 MiB was refused");
  Check(cache.kept_blocks() == 0, "the arena is not the block left by the last entry");
  return unzip::fuzz::RunDecoder(**decoder, stream, in_piece, out_piece);
}

bool IsPrefix(const std::vector<uint8_t>& shorter, const std::vector<uint8_t>& longer) {
  return shorter.size() <= longer.size() &&
         std::equal(shorter.begin(), shorter.end(), longer.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  auto pieces = unzip::fuzz::ReadPieces(in);
  const auto header = static_cast<uint16_t>(in.U16() & kMemoryMask);
  const uint32_t declared = in.U32() % kMaxSize;
  auto options = unzip::codecs::ParsePpmdHeader(header, declared);
  if (!options) return 0;
  auto stream = in.Rest();
  CodecOutcome whole = Run(*options, stream, stream.size() + 1, 1 << 16, 0x00);
  CodecOutcome piecewise = Run(*options, stream, pieces.in, pieces.out, 0xFF);
  Check(whole.ok == piecewise.ok, "whole and piecewise decoding disagree on the verdict");
  Check(whole.refused == piecewise.refused, "whole and piecewise decoding disagree on a refusal");
  if (whole.ok) {
    Check(whole.bytes == piecewise.bytes, "whole and piecewise decoding disagree on the bytes");
    Check(whole.bytes.size() == declared, "the stream ended short of its size");
  } else {
    // A failure drops the bytes of its last step, wherever the steps fell.
    Check(IsPrefix(whole.bytes, piecewise.bytes) || IsPrefix(piecewise.bytes, whole.bytes),
          "whole and piecewise decoding disagree before the failure");
  }
  return 0;
}
