// Our xz decoder against liblzma's, the input split at fuzzed places.
// Layout: input piece size (2 bytes), output piece size (2 bytes), then
// the xz stream (or streams).
#include "codecs/xz/xz_decoder.h"
#include "fuzz/codec_differential.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/liblzma_run.h"

namespace {

// Above our own limit, so that liblzma refuses only what we refuse too.
constexpr uint64_t kReferenceMemory = uint64_t{300} << 20;

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(lzma_crc32(bytes.data(), bytes.size(), crc));
}

std::optional<std::vector<uint8_t>> Reference(std::span<const uint8_t> stream, bool& full) {
  lzma_stream decoder = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&decoder, kReferenceMemory, LZMA_CONCATENATED) != LZMA_OK) {
    unzip::fuzz::Fail("liblzma did not start");
  }
  return unzip::fuzz::RunLiblzma(decoder, stream, full);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unzip::fuzz::FuzzedBytes in(data, size);
  auto pieces = unzip::fuzz::ReadPieces(in);
  auto stream = in.Rest();
  auto decoder = unzip::codecs::MakeXzDecoder(Crc32);
  auto ours = unzip::fuzz::RunDecoder(*decoder, stream, pieces.in, pieces.out);
  bool full = false;
  auto reference = Reference(stream, full);
  unzip::fuzz::CheckAgreement(ours, reference, full);
  return 0;
}
