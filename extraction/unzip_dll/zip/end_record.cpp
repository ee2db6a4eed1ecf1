#include "zip/end_record.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zip/byte_reader.h"
#include "zip/format_error.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

using namespace zip;

struct EndRecord {
  uint64_t offset = 0;  // absolute position of the record
  uint32_t disk = 0;
  uint32_t directory_disk = 0;
  uint64_t disk_entries = 0;
  uint64_t entries = 0;
  uint64_t directory_size = 0;
  uint64_t directory_offset = 0;
  std::string comment;
};

bool SignatureAt(std::span<const uint8_t> bytes, size_t at, uint32_t signature) {
  for (size_t k = 0; k < 4; ++k) {
    if (bytes[at + k] != static_cast<uint8_t>(signature >> (8 * k))) return false;
  }
  return true;
}

// A file that starts like a ZIP but has no end record was cut short,
// mostly by a download that stopped: the person needs the file again, not
// another one.
bool StartsLikeZip(const InputFile& file) {
  std::array<uint8_t, 4> head{};
  if (file.size() < head.size() || !file.ReadExactlyAt(0, head)) return false;
  return head[0] == 'P' && head[1] == 'K' && head[2] % 2 == 1 && head[3] == head[2] + 1 &&
         head[3] <= 8;
}

Error NotZip(const InputFile& file) {
  if (StartsLikeZip(file))
    return Error{ErrorKind::kFormat,
                 "Archive ZIP incomplète ou endommagée (téléchargement interrompu ?) : " +
                     PathText(file.path())};
  return Error{ErrorKind::kFormat, "Ce n'est pas une archive ZIP : " + PathText(file.path())};
}

// The end record is the last signature in the file's tail; junk may follow
// its comment, but a comment running past the end of the file means the
// record is not what it seems (another may hide before it), so give up.
Result<EndRecord> ReadEndRecord(const InputFile& file) {
  if (file.size() < kEndLength) return NotZip(file);
  uint64_t tail = std::min<uint64_t>(file.size(), kEndLength + kMaxCommentLength);
  std::vector<uint8_t> bytes(tail);
  uint64_t tail_start = file.size() - tail;
  if (Status read = file.ReadExactlyAt(tail_start, bytes); !read) return read.error();
  for (size_t i = tail - kEndLength + 1; i-- > 0;) {
    if (!SignatureAt(bytes, i, kEndSignature)) continue;
    ByteReader record(std::span<const uint8_t>(bytes).subspan(i + 4));
    EndRecord end;
    end.offset = tail_start + i;
    end.disk = record.U16();
    end.directory_disk = record.U16();
    end.disk_entries = record.U16();
    end.entries = record.U16();
    end.directory_size = record.U32();
    end.directory_offset = record.U32();
    size_t comment_length = record.U16();
    if (comment_length > record.remaining()) return Damaged("commentaire tronqué");
    end.comment = record.TakeString(comment_length);
    return end;
  }
  return NotZip(file);
}

// The ZIP64 end record, read where the locator says or, for archives with
// data before them, right before the locator.
Status ReadZip64End(const InputFile& file, uint64_t locator_offset, EndRecord& end) {
  std::array<uint8_t, kZip64LocatorLength> locator_bytes{};
  if (Status read = file.ReadExactlyAt(locator_offset, locator_bytes); !read) return read;
  ByteReader locator(locator_bytes);
  locator.Skip(8);
  uint64_t recorded = locator.U64();
  std::array<uint8_t, kZip64EndLength> bytes{};
  for (uint64_t at : {recorded, locator_offset - kZip64EndLength}) {
    if (at > locator_offset - kZip64EndLength) continue;
    if (Status read = file.ReadExactlyAt(at, bytes); !read) return read;
    ByteReader record(bytes);
    if (record.U32() != kZip64EndSignature) continue;
    record.Skip(8 + 2 + 2);  // record size, versions
    end.offset = at;
    end.disk = record.U32();
    end.directory_disk = record.U32();
    end.disk_entries = record.U64();
    end.entries = record.U64();
    end.directory_size = record.U64();
    end.directory_offset = record.U64();
    return Status::Ok();
  }
  return Damaged("enregistrement de fin ZIP64 introuvable");
}

bool HasZip64Locator(const InputFile& file, uint64_t end_offset) {
  if (end_offset < kZip64LocatorLength + kZip64EndLength) return false;
  std::array<uint8_t, 4> signature{};
  if (!file.ReadExactlyAt(end_offset - kZip64LocatorLength, signature)) return false;
  return ByteReader(signature).U32() == kZip64LocatorSignature;
}

bool CentralHeaderAt(const InputFile& file, uint64_t offset) {
  std::array<uint8_t, 4> signature{};
  return file.ReadExactlyAt(offset, signature) &&
         ByteReader(signature).U32() == kCentralHeaderSignature;
}

}  // namespace

Result<DirectoryLocation> LocateDirectory(const InputFile& file) {
  auto found = ReadEndRecord(file);
  if (!found) return found.error();
  EndRecord& end = *found;
  DirectoryLocation where;
  where.comment = std::move(end.comment);
  if (HasZip64Locator(file, end.offset)) {
    if (Status zip64 = ReadZip64End(file, end.offset - kZip64LocatorLength, end); !zip64) {
      return zip64.error();
    }
  }
  if (end.disk != 0 || end.directory_disk != 0 || end.disk_entries != end.entries) {
    return Error{ErrorKind::kUnsupported, "Archive en plusieurs parties non prise en charge"};
  }
  if (end.directory_size > end.offset) return Damaged("taille du répertoire central");
  // Data before the archive (a self-extractor stub) shifts every recorded
  // offset: the directory really starts where its end record says it ends.
  uint64_t real_start = end.offset - end.directory_size;
  if (end.directory_offset > real_start) return Damaged("position du répertoire central");
  where.base_offset = real_start - end.directory_offset;
  // Some writers record a wrong directory size; when the recorded offset
  // already points at a central header, trust it over the computed base.
  if (where.base_offset > 0 && CentralHeaderAt(file, end.directory_offset)) {
    where.base_offset = 0;
  }
  where.entry_count = end.entries;
  where.start = end.directory_offset + where.base_offset;
  where.end = end.offset;
  return where;
}

}  // namespace unzip
