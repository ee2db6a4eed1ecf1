// Our shrink, reduce and implode decoders: no library decodes them to
// compare with, so each input is decoded in fuzzed pieces and in one go,
// which must agree, stop at the declared size and never crash.
// Layout: method byte (1 + low nibble % 6; for implode, bits 4 and 5 are the
// flag bits 1 and 2), declared size (4 bytes, capped), input piece size
// (2 bytes), output piece size (2 bytes), then the stream.
#include <algorithm>

#include "codecs/legacy/implode_decoder.h"
#include "codecs/legacy/reduce_decoder.h"
#include "codecs/legacy/shrink_decoder.h"
#include "fuzz/codec_differential.h"
#include "fuzz/fuzz_support.h"

namespace {

using unzip::fuzz::Check;

std::unique_ptr<unzip::codecs::StreamDecoder> MakeDecoder(uint8_t selector, uint64_t size) {
  int method = 1 + (selector & 0x0f) % 6;
  if (method == 1) return unzip::codecs::MakeShrinkDecoder(size);
  if (method <= 5) return unzip::codecs::MakeReduceDecoder(size, method - 1);
  unzip::codecs::ImplodeOptions options;
  options.size = size;
  options.large_window = (selector & 0x10) != 0;
  options.literal_tree = (selector & 0x20) != 0;
  return unzip::codecs::MakeImplodeDecoder(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  uint8_t selector = in.Byte();
  uint64_t declared = in.U32() % (unzip::fuzz::kMaxCodecOutput + 1);
  auto pieces = unzip::fuzz::ReadPieces(in);
  auto stream = in.Rest();
  auto in_pieces = MakeDecoder(selector, declared);
  auto split = unzip::fuzz::RunDecoder(*in_pieces, stream, pieces.in, pieces.out);
  auto at_once = MakeDecoder(selector, declared);
  auto whole = unzip::fuzz::RunDecoder(*at_once, stream, std::max<size_t>(stream.size(), 1),
                                       std::max<size_t>(declared, 1));
  Check(!split.refused && !whole.refused, "a legacy decoder refused instead of failing");
  Check(split.ok == whole.ok, "pieces and one go disagree on success");
  if (!whole.ok) return 0;
  Check(split.bytes == whole.bytes, "pieces and one go disagree on the bytes");
  Check(whole.bytes.size() == declared, "decoded size differs from the declared one");
  return 0;
}
