// Our inflater for whole buffers, Deflate and Deflate64 alike, and our
// CRC-32.
#include "codecs/deflate/inflate.h"
#include "codecs/shared/crc32.h"
#include "zip/methods/methods.h"
#include "zip/zip_records.h"

namespace unzip {

Result<size_t> InflateOwn(std::span<const uint8_t> input, std::span<uint8_t> output,
                          uint16_t method, const std::string& name) {
  // Whatever is not Deflate64 is taken as Deflate, so callers must filter other methods out first.
  auto variant =
      method == zip::kMethodDeflate64 ? codecs::Variant::kDeflate64 : codecs::Variant::kDeflate;
  codecs::WholeInflate result = codecs::InflateWhole(input, output, variant);
  switch (result.outcome) {
    // A stream that ends short still succeeds: 60 bytes into a 100-byte output return 60, and
    // comparing the two is left to the caller, as InflateMapped does.
    case codecs::WholeInflateOutcome::kEnded:
      return result.produced;
    case codecs::WholeInflateOutcome::kTooLong:
      return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name};
    case codecs::WholeInflateOutcome::kTruncated:
      return Error{ErrorKind::kFormat, "Données compressées tronquées : " + name};
    case codecs::WholeInflateOutcome::kDamaged:
      break;
  }
  return Error{ErrorKind::kFormat, "Données compressées invalides : " + name};
}

#if !NIMBAL_INFLATE_LIBDEFLATE
// Left out when libdeflate is used, since that build has its own InflateBuffer and two definitions
// would clash at link.
Result<size_t> InflateBuffer(std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint16_t method, const std::string& name) {
  return InflateOwn(input, output, method, name);
}
#endif

// Start from 0 and pass each result back in for the next piece, as CheckedReader does.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return codecs::Crc32(crc, bytes);
}

}  // namespace unzip
