// Where libdeflate is packaged (Linux) it still inflates Deflate faster
// than ours (see the README's figures); ours takes Deflate64, which
// libdeflate does not read.
#include <libdeflate.h>

#include <memory>

#include "zip/methods/methods.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

// One a thread, kept: it is allocated with tables worth reusing.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
      inflater(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  return inflater.get();
}

}  // namespace

Result<size_t> InflateBuffer(std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint16_t method, const std::string& name) {
  if (method != zip::kMethodDeflate) return InflateOwn(input, output, method, name);
  libdeflate_decompressor* inflater = ThreadDecompressor();
  if (inflater == nullptr) {
    return Error{ErrorKind::kInternal, "Mémoire insuffisante pour décompresser"};
  }
  size_t produced = 0;
  libdeflate_result result = libdeflate_deflate_decompress(inflater, input.data(), input.size(),
                                                           output.data(), output.size(), &produced);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name};
  }
  if (result != LIBDEFLATE_SUCCESS) {
    return Error{ErrorKind::kFormat, "Données compressées invalides : " + name};
  }
  return produced;
}

}  // namespace unzip
