// Our bzip2 decoder against libbz2, the input split at fuzzed places. Not
// compared: over-subscribed code tables, which libbz2 alone decodes.
// Layout: input piece size (2 bytes), output piece size (2 bytes), stream.
#include <bzlib.h>

#include "codecs/bzip2/bzip2_decoder.h"
#include "codecs/shared/raw_buffer.h"
#include "fuzz/codec_differential.h"
#include "fuzz/fuzz_support.h"

namespace {

// Null when libbz2 refuses the stream; `full` when it ran out of room.
std::optional<std::vector<uint8_t>> Reference(std::span<const uint8_t> stream, bool& full) {
  unzip::codecs::RawBuffer<uint8_t> out;
  out.Resize(unzip::fuzz::kMaxCodecOutput + 1);
  auto size = static_cast<unsigned>(out.size());
  char none = 0;
  char* source =
      stream.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(stream.data()));
  int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size, source,
                                      static_cast<unsigned>(stream.size()), 0, 0);
  full = rc == BZ_OUTBUFF_FULL;
  if (rc != BZ_OK) return std::nullopt;
  return std::vector<uint8_t>(out.data(), out.data() + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  auto pieces = unzip::fuzz::ReadPieces(in);
  auto stream = in.Rest();
  auto decoder = unzip::codecs::MakeBzip2Decoder();
  auto ours = unzip::fuzz::RunDecoder(*decoder, stream, pieces.in, pieces.out);
  bool full = false;
  auto reference = Reference(stream, full);
  if (ours.error == unzip::codecs::kOversubscribedTable) return 0;
  unzip::fuzz::CheckAgreement(ours, reference, full);
  return 0;
}
