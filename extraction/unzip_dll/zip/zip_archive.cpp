/*
 * Opening finds the directory, reads its entries and checks them against the local headers; an
 * archive is built only when all three succeed. Opening an entry then builds a chain: a range of
 * the file or a decrypting source, the method's decompressor, and a reader that checks the result.
 */
#include "zip/zip_archive.h"

#include "environment/input_file.h"
#include "zip/central_directory.h"
#include "zip/end_record.h"
#include "zip/entry_names.h"
#include "zip/local_headers.h"
#include "zip/methods/decryption.h"
#include "zip/methods/entry_reader.h"
#include "zip/methods/methods.h"
#include "zip/methods/range_source.h"

namespace unzip {

ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::Open(const std::filesystem::path& path) {
  auto file = InputFile::Open(path);
  if (!file) return file.error();
  return Read(std::move(*file));
}

Result<ZipArchive> ZipArchive::Read(std::shared_ptr<const InputFile> file) {
  auto where = LocateDirectory(*file);
  if (!where) return where.error();
  auto entries = ReadCentralDirectory(*file, *where);
  if (!entries) return entries.error();
  if (Status local = CheckLocalHeaders(*file, where->start, *entries); !local) {
    return local.error();
  }
  ZipArchive archive;
  // Moved only now, because the steps above still read through `file`.
  archive.file_ = std::move(file);
  archive.entries_ = std::move(*entries);
  archive.comment_ = TextToUtf8(where->comment);
  archive.base_offset_ = where->base_offset;
  return archive;
}

Result<std::unique_ptr<EntryReader>> ZipArchive::OpenEntry(const ZipEntry& entry,
                                                           std::string_view password) const {
  // Must come first: the method found below is used without a further test.
  if (Status supported = SupportedMethod(entry); !supported) return supported.error();
  std::unique_ptr<ByteSource> compressed;
  if (entry.encrypted()) {
    auto decrypted = OpenDecryption(file_, entry, password);
    if (!decrypted) return decrypted.error();
    compressed = std::move(*decrypted);
  } else {
    compressed = MakeRangeSource(file_, entry.data_offset, entry.compressed_size);
  }
  const Method* method = FindMethod(entry.method);
  // Each stage takes ownership of the one before it, so the caller holds the chain through one
  // pointer.
  return MakeCheckedReader(method->decompressor(std::move(compressed), entry), entry);
}

}  // namespace unzip
