// Our inflater against zlib (and libdeflate where built in) as oracles:
// for any Deflate stream, we and zlib both fail or give the same bytes.
// libdeflate is laxer than zlib in places (it reads the fixed code's
// length symbols 286 and 287): it must fail wherever we fail, and give our
// bytes wherever we succeed. Deflate64,
// which neither reads, must at least give the same bytes whole and
// streamed in the fuzzed piece sizes. Input: a flags byte (bit 0:
// Deflate64), the input and output piece sizes (16 bits each), the stream.
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "codecs/deflate/inflate.h"
#include "fuzz/fuzz_support.h"

#if NIMBAL_FUZZ_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using unzip::fuzz::Check;
using Bytes = std::vector<uint8_t>;
namespace codecs = unzip::codecs;

// Output beyond this is not compared: "too long" for everyone.
constexpr size_t kLimit = 256u << 10;  // past the Deflate64 stream buffer's first slide

struct Outcome {
  enum Kind { kEnded, kFailed, kTooLong } kind;
  Bytes bytes;
};

Outcome Ours(std::span<const uint8_t> in, codecs::Variant variant) {
  Bytes out(kLimit);
  codecs::WholeInflate result = codecs::InflateWhole(in, out, variant);
  switch (result.outcome) {
    case codecs::WholeInflateOutcome::kEnded:
      out.resize(result.produced);
      return {Outcome::kEnded, out};
    case codecs::WholeInflateOutcome::kTooLong:
      return {Outcome::kTooLong, {}};
    default:
      return {Outcome::kFailed, {}};
  }
}

Outcome Zlib(std::span<const uint8_t> in) {
  z_stream stream{};
  Check(inflateInit2(&stream, -15) == Z_OK, "zlib init");
  Bytes out(kLimit);
  stream.next_in = const_cast<uint8_t*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int status = inflate(&stream, Z_FINISH);
  size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status == Z_STREAM_END) {
    out.resize(produced);
    return {Outcome::kEnded, out};
  }
  if (status == Z_BUF_ERROR && produced == kLimit) return {Outcome::kTooLong, {}};
  return {Outcome::kFailed, {}};
}

#if NIMBAL_FUZZ_LIBDEFLATE
Outcome Libdeflate(std::span<const uint8_t> in) {
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  Bytes out(kLimit);
  size_t produced = 0;
  auto result = libdeflate_deflate_decompress(decompressor, in.data(), in.size(), out.data(),
                                              out.size(), &produced);
  if (result == LIBDEFLATE_SUCCESS) {
    out.resize(produced);
    return {Outcome::kEnded, out};
  }
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return {Outcome::kTooLong, {}};
  return {Outcome::kFailed, {}};
}
#endif

// Streamed as the reader does; nothing when it fails, at most kLimit + 1
// bytes.
std::optional<Bytes> Streamed(std::span<const uint8_t> in, codecs::Variant variant, size_t in_piece,
                              size_t out_piece) {
  auto decoder = codecs::MakeInflateDecoder(variant);
  Bytes out;
  Bytes piece(out_piece);
  size_t next = 0;
  size_t piece_end = std::min(in.size(), in_piece);
  while (out.size() <= kLimit) {
    bool last = piece_end == in.size();
    auto step = decoder->Decode(in.subspan(next, piece_end - next), piece, last);
    if (!step) return std::nullopt;
    Check(step->consumed <= piece_end - next && step->produced <= piece.size(), "step overran");
    next += step->consumed;
    out.insert(out.end(), piece.begin(), piece.begin() + step->produced);
    if (step->ended) return out;
    if (next == piece_end) {
      if (last && step->consumed == 0 && step->produced == 0) return std::nullopt;
      piece_end = std::min(in.size(), piece_end + in_piece);
    }
  }
  return out;
}

void Agree(const Outcome& ours, const Outcome& oracle, const char* who) {
  Check(ours.kind == oracle.kind, who);
  Check(ours.bytes == oracle.bytes, who);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  auto variant = (in.Byte() & 1) ? codecs::Variant::kDeflate64 : codecs::Variant::kDeflate;
  size_t in_piece = 1 + in.U16();
  size_t out_piece = 64 + in.U16();
  auto stream = in.Rest();

  Outcome ours = Ours(stream, variant);
  if (variant == codecs::Variant::kDeflate) {
    Agree(ours, Zlib(stream), "ours and zlib disagree");
#if NIMBAL_FUZZ_LIBDEFLATE
    Outcome lax = Libdeflate(stream);
    if (ours.kind == Outcome::kEnded) Agree(ours, lax, "libdeflate disagrees where we succeed");
    if (lax.kind == Outcome::kFailed)
      Check(ours.kind == Outcome::kFailed, "libdeflate fails, we not");
#endif
  }
  std::optional<Bytes> streamed = Streamed(stream, variant, in_piece, out_piece);
  if (ours.kind == Outcome::kEnded) {
    Check(streamed == ours.bytes, "streamed differs from whole");
  } else if (ours.kind == Outcome::kFailed) {
    Check(!streamed.has_value(), "streamed succeeds where whole fails");
  } else {
    Check(!streamed || streamed->size() > kLimit, "streamed ends short where whole is too long");
  }
  return 0;
}
