/*
 * Ties each method id to its names and its decompressor in one table, and answers every question
 * about methods from it. SupportedMethod looks at the encryption, then at the table row, and words
 * the refusal. It should pass before an entry's decompressor is called, because FindMethod also
 * returns rows where that pointer is null.
 */
#include "zip/methods/methods.h"

#include <string>

#include "zip/methods/bzip2_method.h"
#include "zip/methods/legacy_methods.h"
#include "zip/methods/lzma_method.h"
#include "zip/methods/ppmd_method.h"
#include "zip/methods/xz_method.h"
#include "zip/methods/zstd_method.h"
#include "zip/zip_archive.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

using namespace zip;

// Stored bytes already are the data, so the source goes back as it came. The row needs a function
// all the same, as null would mean refused.
std::unique_ptr<ByteSource> Stored(std::unique_ptr<ByteSource> compressed, const ZipEntry&) {
  return compressed;
}

// The first row with a matching id wins, so ids must stay unique; the order is otherwise free.
// Rows that share a function are told apart inside it by entry.method, as for the reduce factors.
constexpr Method kMethods[] = {
    {kMethodStored, "Stored", "stored", Stored},
    {kMethodShrink, "Shrunk", "shrink", MakeShrinkSource},
    {kMethodReduce1, "Reduced1", "reduce", MakeReduceSource},
    {kMethodReduce1 + 1, "Reduced2", "reduce", MakeReduceSource},
    {kMethodReduce1 + 2, "Reduced3", "reduce", MakeReduceSource},
    {kMethodReduce4, "Reduced4", "reduce", MakeReduceSource},
    {kMethodImplode, "Imploded", "implode", MakeImplodeSource},
    {kMethodDeflate, "Deflated", "deflate", MakeInflater},
    {kMethodDeflate64, "Deflat64", "Deflate64", MakeInflater},
    {kMethodPkwareImplode, "PKImplode", "PKWARE DCL implode", nullptr},
    {kMethodBzip2, "BZip2", "bzip2", MakeBzip2Source},
    {kMethodLzma, "LZMA", "LZMA", MakeLzmaSource},
    {kMethodIbmTerse, "Terse", "IBM TERSE", nullptr},
    {kMethodLz77, "LZ77", "IBM LZ77", nullptr},
    {kMethodZstdOld, "Zstd", "zstd", MakeZstdDecompressor},
    {kMethodZstd, "Zstd", "zstd", MakeZstdDecompressor},
    {kMethodMp3, "MP3", "MP3", nullptr},
    {kMethodXz, "XZ", "xz", MakeXzSource},
    {kMethodJpeg, "JPEG", "JPEG", nullptr},
    {kMethodWavPack, "WavPack", "WavPack", nullptr},
    {kMethodPpmd, "PPMd", "PPMd", MakePpmdSource},
};

Error Unsupported(const std::string& what, const ZipEntry& entry) {
  return Error{ErrorKind::kUnsupported, what + " : " + entry.name};
}

// The AES fields are looked at for AES entries only; other kinds, apart from strong encryption,
// pass. Strength is tested before version, so strength 0 with version 3 is reported as a strength
// problem.
Status SupportedEncryption(const ZipEntry& entry) {
  const char* refused = nullptr;
  if (entry.encryption == Encryption::kStrong) {
    refused = "chiffrement fort PKWARE";
  } else if (entry.encryption == Encryption::kAes &&
             (entry.aes_strength < 1 || entry.aes_strength > 3)) {
    refused = "AES de force inconnue";
  } else if (entry.encryption == Encryption::kAes && entry.aes_version != 1 &&
             entry.aes_version != 2) {
    refused = "version AES inconnue";
  }
  if (refused == nullptr) return Status::Ok();
  return Unsupported(std::string("Chiffrement non pris en charge (") + refused + ")", entry);
}

}  // namespace

// The result points into a static table: it stays valid for the whole run and is not to be freed.
const Method* FindMethod(uint16_t id) {
  for (const Method& method : kMethods) {
    if (method.id == id) return &method;
  }
  return nullptr;
}

Status SupportedMethod(const ZipEntry& entry) {
  if (Status encryption = SupportedEncryption(entry); !encryption) return encryption;
  const Method* method = FindMethod(entry.method);
  if (method != nullptr && method->decompressor != nullptr) return Status::Ok();
  // A known method is refused by name, such as JPEG; an id without a row by its number, such as
  // "méthode 77".
  std::string name = method != nullptr ? std::string(method->common_name)
                                       : "méthode " + std::to_string(entry.method);
  return Unsupported("Méthode de compression non prise en charge (" + name + ")", entry);
}

// Works for refused methods too, so a listing can name entries that cannot be extracted.
std::string_view MethodName(const ZipEntry& entry) {
  const Method* method = FindMethod(entry.method);
  return method != nullptr ? method->listing_name : std::string_view("Unknown");
}

}  // namespace unzip
