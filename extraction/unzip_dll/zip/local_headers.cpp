#include "zip/local_headers.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "zip/byte_reader.h"
#include "zip/format_error.h"
#include "zip/methods/methods.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

using namespace zip;

struct LocalHeader {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint64_t length = 0;  // fixed part, name and extra field
};

// Local headers of small entries lie close together: one read brings in
// several of them, where one read each was a tenth of a small archive's
// planning.
class HeaderWindow {
 public:
  explicit HeaderWindow(const InputFile& file) : file_(file), buffer_(kWindowSize) {}

  // `length` bytes at `offset`; empty past the file's end.
  std::span<const uint8_t> At(uint64_t offset, size_t length) {
    // No sum here: an offset near 2^64 would wrap into the window.
    bool inside =
        offset >= start_ && offset - start_ <= filled_ && filled_ - (offset - start_) >= length;
    if (!inside) {
      // A name longer than the window gets a window of its own size.
      if (length > buffer_.size()) buffer_.resize(length);
      Result<size_t> got = offset <= file_.size() ? file_.ReadAt(offset, buffer_) : 0;
      start_ = offset;
      filled_ = got ? *got : 0;
      if (filled_ < length) return {};
    }
    return std::span<const uint8_t>(buffer_).subspan(offset - start_, length);
  }

 private:
  static constexpr size_t kWindowSize = 16384;

  const InputFile& file_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t filled_ = 0;
};

Result<LocalHeader> ReadLocalHeader(HeaderWindow& window, const ZipEntry& entry) {
  std::span<const uint8_t> bytes = window.At(entry.local_header_offset, kLocalHeaderLength);
  if (bytes.empty()) return DamagedEntry(entry.name, "en-tête local hors de l'archive");
  ByteReader header(bytes);
  if (header.U32() != kLocalHeaderSignature) {
    return DamagedEntry(entry.name, "signature d'en-tête local");
  }
  LocalHeader local;
  header.Skip(2);  // version needed
  local.flags = header.U16();
  local.method = header.U16();
  header.Skip(4);  // DOS time and date
  local.crc32 = header.U32();
  local.compressed_size = header.U32();
  local.uncompressed_size = header.U32();
  uint16_t name_length = header.U16();
  uint16_t extra_length = header.U16();
  local.length = kLocalHeaderLength + name_length + extra_length;
  // One archive, one meaning: a tool that reads local headers must see
  // the names the directory gives, byte for byte.
  std::span<const uint8_t> named =
      window.At(entry.local_header_offset, kLocalHeaderLength + name_length);
  if (named.empty()) return DamagedEntry(entry.name, "en-tête local hors de l'archive");
  std::string_view name(reinterpret_cast<const char*>(named.data()) + kLocalHeaderLength,
                        name_length);
  if (name != entry.raw_name) return DamagedEntry(entry.name, "nom de l'en-tête local différent");
  return local;
}

bool Readable(uint16_t method) {
  const Method* known = FindMethod(method);
  return known != nullptr && known->decompressor != nullptr;
}

// Bit 3 says only where the sizes are written: streaming writers set it
// in the local header alone (fflate) and leave zeros there. What a local
// header does give must still be the directory's.
bool GivenValuesAgree(const LocalHeader& local, const ZipEntry& entry) {
  auto agrees = [late = (local.flags & kFlagDataDescriptor) != 0](uint64_t given, uint64_t known) {
    return given == known || (late && given == 0);
  };
  return agrees(local.crc32, entry.crc32) && agrees(local.compressed_size, entry.compressed_size) &&
         agrees(local.uncompressed_size, entry.uncompressed_size);
}

// Where the two headers disagree on how to read the data, neither can be
// trusted (libzip calls this an inconsistent archive). An entry whose
// method we cannot read is refused by that method's name and never read,
// whatever its local header says.
bool Consistent(const LocalHeader& local, const ZipEntry& entry) {
  if (local.method != entry.header_method && Readable(entry.method)) return false;
  if ((local.flags & kFlagEncrypted) != (entry.flags & kFlagEncrypted)) return false;
  if (local.compressed_size == kMask32 || local.uncompressed_size == kMask32) return true;
  return GivenValuesAgree(local, entry);
}

struct Span {
  uint64_t begin;
  uint64_t end;
  const ZipEntry* entry;
};

// A central record written twice points at the same local header; its
// data still extract once, under one name. Anything else sharing bytes is
// the overlapping-entries bomb.
bool SameRecord(const ZipEntry& a, const ZipEntry& b) {
  return a.local_header_offset == b.local_header_offset && a.raw_name == b.raw_name &&
         a.header_method == b.header_method && a.flags == b.flags && a.crc32 == b.crc32 &&
         a.compressed_size == b.compressed_size && a.uncompressed_size == b.uncompressed_size;
}

Status CheckNoOverlap(std::vector<Span>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < spans.size(); ++i) {
    if (SameRecord(*spans[i].entry, *spans[i - 1].entry)) continue;
    if (spans[i].begin < spans[i - 1].end) {
      return DamagedEntry(spans[i].entry->name,
                          "données partagées avec " + spans[i - 1].entry->name);
    }
  }
  return Status::Ok();
}

// The descriptor after the data repeats the CRC-32 and sizes, with or
// without a signature, sizes on 32 or 64 bits: the CRC and the low half of
// the compressed size sit at the same place in both size forms.
bool DescriptorAgrees(const InputFile& file, const ZipEntry& entry, uint64_t directory_start) {
  uint64_t at = entry.data_offset + entry.compressed_size;
  std::array<uint8_t, 12> bytes{};
  auto have = static_cast<size_t>(std::min<uint64_t>(bytes.size(), directory_start - at));
  if (!file.ReadExactlyAt(at, std::span(bytes).first(have))) return false;
  ByteReader descriptor(std::span<const uint8_t>(bytes).first(have));
  uint32_t first = descriptor.U32();
  uint32_t second = descriptor.U32();
  uint32_t third = descriptor.U32();
  auto compressed = static_cast<uint32_t>(entry.compressed_size);
  if (first == kDataDescriptorSignature && second == entry.crc32 && third == compressed &&
      descriptor.ok()) {
    return true;
  }
  return have >= 8 && first == entry.crc32 && second == compressed;
}

}  // namespace

Status CheckLocalHeaders(const InputFile& file, uint64_t directory_start,
                         std::vector<ZipEntry>& entries) {
  std::vector<Span> spans;
  spans.reserve(entries.size());
  HeaderWindow window(file);
  for (ZipEntry& entry : entries) {
    auto local = ReadLocalHeader(window, entry);
    if (!local) return local.error();
    if (!Consistent(*local, entry)) {
      return DamagedEntry(entry.name, "en-tête local incohérent");
    }
    entry.data_offset = entry.local_header_offset + local->length;
    if (entry.data_offset > directory_start ||
        entry.compressed_size > directory_start - entry.data_offset) {
      return DamagedEntry(entry.name, "données hors de l'archive");
    }
    uint64_t end = entry.data_offset + entry.compressed_size;
    // A data descriptor follows where either header says so; count its
    // shortest form, as far as the directory, so that no entry may start
    // inside it.
    if (((local->flags | entry.flags) & kFlagDataDescriptor) != 0) {
      if (!DescriptorAgrees(file, entry, directory_start)) {
        return DamagedEntry(entry.name, "descripteur de données incohérent");
      }
      end = std::min(end + kDataDescriptorMinLength, directory_start);
    }
    spans.push_back(Span{entry.local_header_offset, end, &entry});
  }
  return CheckNoOverlap(spans);
}

}  // namespace unzip
