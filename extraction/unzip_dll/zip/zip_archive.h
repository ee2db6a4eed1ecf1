#pragma once
// A ZIP archive opened for reading. Open() reads and checks the whole
// central directory and every local header before anything is extracted:
// an archive that opens has consistent records, entries whose data lie
// inside the file and do not overlap (the classic small-archive bomb).
// Methods or encryption we cannot read are not an open error: each entry
// says whether it is readable through SupportedMethod().
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "zip/zip_entry.h"

namespace unzip {

class InputFile;

// Decompressed bytes of one entry, streamed in bounded memory.
class EntryReader {
 public:
  virtual ~EntryReader() = default;
  // Fills `out` with up to out.size() bytes; 0 at the end, which is only
  // reached once the size and CRC-32 (or AES authentication code) were
  // verified. Never yields more than the declared uncompressed size.
  // Errors: kChecksum (CRC, size, authentication), kFormat (corrupt
  // stream), kArchiveMissing (read error).
  virtual Result<size_t> Read(std::span<uint8_t> out) = 0;
  // Fills `out`, exactly the declared size, in one go where the entry
  // allows it (verified as by Read, its end reached); false where it does
  // not, nothing read yet.
  virtual Result<bool> ReadWhole(std::span<uint8_t>) { return false; }
};

class ZipArchive {
 public:
  // kArchiveMissing when the file cannot be read, kFormat (French message)
  // when it is not a ZIP archive or is damaged.
  static Result<ZipArchive> Open(const std::filesystem::path& path);
  // The same, for a file already open (from an environment of its own).
  static Result<ZipArchive> Read(std::shared_ptr<const InputFile> file);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // In central directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The archive comment in UTF-8 (code page 437 unless valid UTF-8).
  const std::string& comment() const { return comment_; }
  // Bytes before the archive proper (a self-extractor stub, say).
  uint64_t base_offset() const { return base_offset_; }

  // A reader of the entry's decompressed data. `password` is empty when
  // none is known. Encrypted entries check it at once: kPassword when it
  // is missing or wrong. kUnsupported when SupportedMethod() refuses.
  // The reader may outlive this archive.
  Result<std::unique_ptr<EntryReader>> OpenEntry(const ZipEntry& entry,
                                                 std::string_view password) const;

 private:
  ZipArchive() = default;

  std::shared_ptr<const InputFile> file_;
  std::vector<ZipEntry> entries_;
  std::string comment_;
  uint64_t base_offset_ = 0;
};

// Ok when the entry's method and encryption can be read; else kUnsupported
// with a French message naming the method (or encryption) and the entry.
Status SupportedMethod(const ZipEntry& entry);

// Short English method name for listings: "Stored", "Deflated", ...
std::string_view MethodName(const ZipEntry& entry);

}  // namespace unzip
