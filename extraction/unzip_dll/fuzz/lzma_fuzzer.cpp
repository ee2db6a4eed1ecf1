// Our LZMA decoder against liblzma's, the input split at fuzzed places.
// Layout: input piece size (2 bytes), output piece size (2 bytes), then a
// .lzma file: properties byte, dictionary size, size (all ones: unknown,
// the end marker ends the stream; else known, the marker optional).
#include <algorithm>

#include "codecs/lzma/lzma_decoder.h"
#include "fuzz/codec_differential.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/liblzma_run.h"
#include "support/little_endian.h"

namespace {

constexpr size_t kHeaderSize = 13;
// Fuzzed dictionaries are capped for speed, the same for both decoders.
constexpr uint32_t kMaxDictionary = 1u << 24;

// Null when liblzma refuses; `skip` when it cannot take the properties.
std::optional<std::vector<uint8_t>> Reference(std::span<const uint8_t> stream,
                                              const unzip::codecs::LzmaStreamOptions& ours,
                                              bool& skip, bool& full) {
  lzma_options_lzma options{};
  options.lc = ours.properties.lc;
  options.lp = ours.properties.lp;
  options.pb = ours.properties.pb;
  options.dict_size = ours.dictionary_size;
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(options, ours.size.value_or(UINT64_MAX));
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream decoder = LZMA_STREAM_INIT;
  skip = lzma_raw_decoder(&decoder, filters) != LZMA_OK;
  if (skip) return std::nullopt;
  return unzip::fuzz::RunLiblzma(decoder, stream, full);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  auto pieces = unzip::fuzz::ReadPieces(in);
  auto header = in.Take(kHeaderSize);
  if (header.size() < kHeaderSize) return 0;
  auto properties = unzip::codecs::ParseLzmaProperties(header[0]);
  if (!properties) return 0;
  unzip::codecs::LzmaStreamOptions options;
  options.properties = *properties;
  options.dictionary_size =
      std::min(static_cast<uint32_t>(unzip::LoadLittle(header.subspan(1, 4))), kMaxDictionary);
  uint64_t declared = unzip::LoadLittle(header.subspan(5, 8));
  if (declared != UINT64_MAX) options.size = declared;
  options.marker_required = !options.size;
  auto stream = in.Rest();
  auto decoder = unzip::codecs::MakeLzmaDecoder(options);
  unzip::fuzz::Check(decoder.ok(), "a dictionary under the limit was refused");
  auto ours = unzip::fuzz::RunDecoder(**decoder, stream, pieces.in, pieces.out);
  bool skip = false;
  bool full = false;
  auto reference = Reference(stream, options, skip, full);
  if (!skip) unzip::fuzz::CheckAgreement(ours, reference, full);
  return 0;
}
