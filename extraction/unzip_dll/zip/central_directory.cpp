#include "zip/central_directory.h"

#include <algorithm>
#include <cstring>

#include "support/utf8.h"
#include "zip/byte_reader.h"
#include "zip/entry_names.h"
#include "zip/extra_fields.h"
#include "zip/format_error.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

using namespace zip;

// A window over [start, end) of the file that slides forward, so that a
// directory of any size is read in large pieces with bounded memory.
class DirectoryWindow {
 public:
  DirectoryWindow(const InputFile& file, uint64_t start, uint64_t end)
      : file_(file), next_(start), end_(end) {}

  // The next `n` bytes, without consuming them; empty when fewer remain.
  Result<std::span<const uint8_t>> Peek(size_t n) {
    if (buffer_.size() - used_ < n) {
      if (Status filled = Fill(n); !filled) return filled.error();
    }
    if (buffer_.size() - used_ < n) return std::span<const uint8_t>{};
    return std::span<const uint8_t>(buffer_).subspan(used_, n);
  }
  void Consume(size_t n) { used_ += n; }

 private:
  static constexpr size_t kChunk = 1 << 20;

  Status Fill(size_t n) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(used_));
    used_ = 0;
    size_t have = buffer_.size();
    uint64_t more = std::min<uint64_t>(end_ - next_, std::max(n, kChunk) - have);
    buffer_.resize(have + static_cast<size_t>(more));
    Status read = file_.ReadExactlyAt(next_, std::span(buffer_).subspan(have));
    next_ += more;
    return read;
  }

  const InputFile& file_;
  uint64_t next_;
  uint64_t end_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

// The fixed part of a central header, before its variable fields.
struct FixedHeader {
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
  uint16_t comment_length = 0;
};

bool ReadFixed(ByteReader& header, ZipEntry& entry, FixedHeader& lengths) {
  if (header.U32() != kCentralHeaderSignature) return false;
  entry.version_made_by = header.U16();
  header.Skip(2);  // version needed
  entry.flags = header.U16();
  entry.header_method = entry.method = header.U16();
  entry.dos_time = header.U16();
  entry.dos_date = header.U16();
  entry.crc32 = header.U32();
  entry.compressed_size = header.U32();
  entry.uncompressed_size = header.U32();
  lengths.name_length = header.U16();
  lengths.extra_length = header.U16();
  lengths.comment_length = header.U16();
  header.Skip(2);  // disk number start
  entry.is_text = (header.U16() & 1) != 0;
  entry.external_attributes = header.U32();
  entry.local_header_offset = header.U32();
  return header.ok();
}

Status ClassifyEncryption(ZipEntry& entry, const CentralExtras& extras) {
  bool aes = entry.header_method == kMethodAes;
  if (aes && !extras.has_aes) return DamagedEntry(entry.name, "paramètres AES absents");
  if ((entry.flags & (kFlagStrongEncryption | kFlagMaskedHeaders)) != 0) {
    entry.encryption = Encryption::kStrong;
  } else if (aes) {
    entry.encryption = Encryption::kAes;
  } else if ((entry.flags & kFlagEncrypted) != 0) {
    entry.encryption = Encryption::kTraditional;
  }
  return Status::Ok();
}

void ClassifyKind(ZipEntry& entry) {
  entry.host = static_cast<uint8_t>(entry.version_made_by >> 8);
  if (entry.host == kHostUnix || entry.host == kHostOsx) {
    entry.unix_mode = entry.external_attributes >> 16;
  }
  uint32_t type = entry.unix_mode & kUnixTypeMask;
  entry.is_symlink = type == kUnixSymlink;
  entry.is_directory = (!entry.name.empty() && entry.name.back() == '/') ||
                       type == kUnixDirectory ||
                       (entry.external_attributes & kDosDirectoryAttribute) != 0;
}

Result<ZipEntry> DecodeEntry(ZipEntry entry, std::span<const uint8_t> extra, uint64_t base) {
  bool utf8 = (entry.flags & kFlagUtf8) != 0;
  entry.name = utf8 ? TextToUtf8(entry.raw_name) : Cp437ToUtf8(entry.raw_name);
  auto extras = ReadCentralExtras(extra, entry);
  if (!extras) return extras.error();
  // The Unicode path field wins even over flagged names: writers add it
  // precisely when the plain name field cannot say it all.
  if (extras->unicode_name && !extras->unicode_name->empty() &&
      utf8::IsWellFormed(*extras->unicode_name)) {
    entry.name = std::move(*extras->unicode_name);
  }
  if (Status encryption = ClassifyEncryption(entry, *extras); !encryption) {
    return encryption.error();
  }
  ClassifyKind(entry);
  if (entry.local_header_offset > UINT64_MAX - base) {
    return DamagedEntry(entry.name, "position d'en-tête local");
  }
  entry.local_header_offset += base;
  return entry;
}

Result<ZipEntry> ReadOneHeader(DirectoryWindow& window, uint64_t base) {
  auto fixed = window.Peek(kCentralHeaderLength);
  if (!fixed) return fixed.error();
  ZipEntry entry;
  FixedHeader lengths;
  ByteReader header(*fixed);
  if (fixed->empty() || !ReadFixed(header, entry, lengths)) {
    return Damaged("en-tête du répertoire central");
  }
  size_t total =
      kCentralHeaderLength + lengths.name_length + lengths.extra_length + lengths.comment_length;
  auto whole = window.Peek(total);
  if (!whole) return whole.error();
  if (whole->empty()) return Damaged("répertoire central tronqué");
  ByteReader rest(whole->subspan(kCentralHeaderLength));
  entry.raw_name = rest.TakeString(lengths.name_length);
  auto extra = rest.Take(lengths.extra_length);
  auto decoded = DecodeEntry(std::move(entry), extra, base);
  window.Consume(total);
  return decoded;
}

}  // namespace

Result<std::vector<ZipEntry>> ReadCentralDirectory(const InputFile& file,
                                                   const DirectoryLocation& where) {
  if (where.start > where.end) return Damaged("position du répertoire central");
  // Every entry takes at least a fixed header: a count the bytes cannot
  // hold is a lie, and must not size anything.
  uint64_t available = where.end - where.start;
  if (where.entry_count > available / kCentralHeaderLength) {
    return Damaged("nombre d'entrées incohérent avec le répertoire central");
  }
  // Reserved only up to a bound: a sparse directory of 4 GiB may claim
  // millions of entries that its first zero bytes refute, and a 32-bit
  // process has no room to reserve them first.
  constexpr uint64_t kReserveAtMost = 1u << 16;
  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<size_t>(std::min(where.entry_count, kReserveAtMost)));
  DirectoryWindow window(file, where.start, where.end);
  for (uint64_t i = 0; i < where.entry_count; ++i) {
    auto entry = ReadOneHeader(window, where.base_offset);
    if (!entry) return entry.error();
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace unzip
