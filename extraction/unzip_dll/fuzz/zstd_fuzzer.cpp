// Our Zstandard decoder against Debian's libzstd, the test-only oracle:
// both fail, or both give the same bytes. Not compared: windows above
// 256 MiB and dictionaries, which we refuse by design, and bitstreams that
// do not end exactly, which the format calls damage and libzstd may not. The first byte picks the
// piece sizes the input and output are handed over in; the rest is the stream.
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/zstd/zstd_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using unzip::fuzz::Check;

// Bounds the output a fuzzed stream may ask for; beyond, the oracle gives
// nothing to compare.
constexpr int kWindowLog = 28;  // the oracle's limit, as ours: 256 MiB
constexpr size_t kMaxOutput = 4u << 20;

struct Outcome {
  bool ok = false;
  bool capped = false;       // more than kMaxOutput bytes
  bool refused = false;      // ours only: a window or dictionary we do not take
  bool inexact_end = false;  // ours only: a bitstream did not end exactly
  std::string data;
};

Outcome Ours(std::span<const uint8_t> stream, size_t in_piece, size_t out_piece) {
  unzip::codecs::ZstdDecoder decoder;
  std::vector<uint8_t> out(out_piece);
  Outcome outcome;
  size_t next = 0;
  size_t given = 0;
  while (outcome.data.size() <= kMaxOutput) {
    const bool ended = given == stream.size();
    auto step = decoder.Decode(stream.subspan(next, given - next), out, ended);
    if (!step) {
      outcome.refused = step.error().kind == unzip::ErrorKind::kUnsupported;
      outcome.inexact_end = step.error().message == unzip::codecs::kInexactStreamEnd;
      return outcome;
    }
    next += step->consumed;
    outcome.data.append(out.begin(), out.begin() + static_cast<ptrdiff_t>(step->produced));
    if (step->ended) {
      outcome.ok = true;
      return outcome;
    }
    if (step->consumed == 0 && step->produced == 0) {
      if (ended) return outcome;
      given = std::min(stream.size(), std::max(given, next) + in_piece);
    }
  }
  outcome.capped = true;
  return outcome;
}

// libzstd's two paths disagree at the edges: whole frames at once let a
// block exceed the frame's block size, streaming lets a frame end short of
// its content size. A stream counts as refused by the oracle when either
// path refuses it, as decoded when either decodes it.
Outcome OracleWhole(std::span<const uint8_t> stream) {
  static std::vector<char> out(kMaxOutput + 1);
  const size_t size = ZSTD_decompress(out.data(), out.size(), stream.data(), stream.size());
  Outcome outcome;
  if (ZSTD_getErrorCode(size) == ZSTD_error_dstSize_tooSmall) {
    outcome.capped = true;
  } else if (!ZSTD_isError(size)) {
    outcome.ok = true;
    outcome.data.assign(out.data(), size);
  }
  return outcome;
}

Outcome OracleStreamed(std::span<const uint8_t> stream) {
  std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kWindowLog);
  ZSTD_inBuffer in{stream.data(), stream.size(), 0};
  std::vector<char> out(64 * 1024);
  Outcome outcome;
  // Zero once the last frame is whole and flushed; after that, a call with
  // no input asks for another frame's header.
  bool frames_whole = false;
  while (outcome.data.size() <= kMaxOutput) {
    ZSTD_outBuffer piece{out.data(), out.size(), 0};
    const size_t before = in.pos;
    const size_t hint = ZSTD_decompressStream(context.get(), &piece, &in);
    if (ZSTD_isError(hint)) return outcome;
    outcome.data.append(out.data(), piece.pos);
    if (piece.pos > 0 || in.pos > before) frames_whole = hint == 0;
    if (piece.pos == 0 && in.pos == in.size) {
      outcome.ok = frames_whole;
      return outcome;
    }
  }
  outcome.capped = true;
  return outcome;
}

void Compare(const Outcome& ours, const Outcome& whole, const Outcome& streamed) {
  if (whole.capped || streamed.capped || ours.capped) {
    const bool all_long = !ours.ok || ours.data.size() > kMaxOutput;
    Check(all_long || !(whole.capped || streamed.capped), "oracle produced more than we did");
    return;
  }
  if (!ours.ok) {
    // The format wants every bitstream used exactly; libzstd's fast
    // Huffman path only counts the symbols.
    if (ours.inexact_end) return;
    Check(!(whole.ok && streamed.ok), "we refused a stream the oracle decoded");
    return;
  }
  Check(whole.ok || streamed.ok, "oracle refused a stream we decoded");
  const Outcome& decoded = whole.ok ? whole : streamed;
  Check(ours.data == decoded.data, "outputs differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pieces = data[0];
  const size_t in_piece = pieces & 0x80 ? 1 + (pieces & 0x0f) : 65536;
  const size_t out_piece = pieces & 0x40 ? 1 + (pieces >> 4 & 3) * 97 : 65536;
  std::span<const uint8_t> stream(data + 1, size - 1);
  Outcome ours = Ours(stream, in_piece, out_piece);
  // Without a window to allocate, the oracle decodes what we refuse.
  if (stream.empty() || ours.refused) return 0;
  Compare(ours, OracleWhole(stream), OracleStreamed(stream));
  return 0;
}
