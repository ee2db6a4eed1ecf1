#include "zip/extra_fields.h"

#include <span>

#include "codecs/shared/crc32.h"
#include "zip/byte_reader.h"
#include "zip/format_error.h"
#include "zip/zip_records.h"
#include "zip/zip_time.h"

namespace unzip {
namespace {

using namespace zip;

std::string ToHex(uint16_t id) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(id >> shift) & 0xf];
  return text;
}

struct Times {
  std::optional<UnixTime> extended;
  std::optional<UnixTime> ntfs;
};

// Only the fields whose 32-bit value is masked are present, in this order.
bool ReadZip64(ByteReader field, ZipEntry& entry) {
  for (uint64_t* value :
       {&entry.uncompressed_size, &entry.compressed_size, &entry.local_header_offset}) {
    if (*value != kMask32) continue;
    *value = field.U64();
    if (!field.ok()) return false;
  }
  return true;
}

// In the central directory only the modification time is kept.
bool ReadExtendedTimestamp(ByteReader field, Times& times) {
  uint8_t present = field.U8();
  if (!field.ok()) return false;
  if ((present & 1) == 0) return true;
  auto seconds = static_cast<int32_t>(field.U32());
  if (!field.ok()) return false;
  times.extended = UnixTime{seconds, 0};
  return true;
}

bool ReadNtfs(ByteReader field, Times& times) {
  field.Skip(4);  // reserved
  while (field.ok() && field.remaining() >= 4) {
    uint16_t tag = field.U16();
    ByteReader attribute(field.Take(field.U16()));
    if (tag == 1) {
      uint64_t modified = attribute.U64();
      if (!attribute.ok()) return false;
      times.ntfs = FileTimeToUnix(modified);
    }
  }
  return field.ok();
}

// Trusted only while its CRC matches the name it translates: a tool that
// renamed the entry without updating the field leaves a stale name.
void ReadUnicodePath(ByteReader field, const ZipEntry& entry, CentralExtras& extras) {
  uint8_t version = field.U8();
  uint32_t crc = field.U32();
  std::string name = field.TakeString(field.remaining());
  if (!field.ok() || version != 1) return;
  auto raw =
      std::span(reinterpret_cast<const uint8_t*>(entry.raw_name.data()), entry.raw_name.size());
  if (codecs::Crc32(0, raw) == crc) extras.unicode_name = std::move(name);
}

bool ReadAes(ByteReader field, ZipEntry& entry) {
  entry.aes_version = field.U16();
  field.Skip(2);  // vendor id "AE"
  entry.aes_strength = field.U8();
  entry.method = field.U16();
  return field.ok();
}

void ApplyTimes(const Times& times, ZipEntry& entry) {
  const std::optional<UnixTime>& best = times.extended ? times.extended : times.ntfs;
  if (best) {
    entry.mtime = best->seconds;
    entry.mtime_nanoseconds = best->nanoseconds;
    entry.mtime_is_utc = true;
  } else {
    entry.mtime = DosTimeToUnix(entry.dos_date, entry.dos_time);
  }
}

}  // namespace

Result<CentralExtras> ReadCentralExtras(std::span<const uint8_t> extra, ZipEntry& entry) {
  CentralExtras extras;
  Times times;
  ByteReader fields(extra);
  // Some writers pad the extra area with a few zero bytes: ignore a tail
  // too short to be a field.
  while (fields.remaining() >= 4) {
    uint16_t id = fields.U16();
    uint16_t length = fields.U16();
    if (length > fields.remaining()) return DamagedEntry(entry.name, "champ extra tronqué");
    ByteReader field(fields.Take(length));
    bool ok = true;
    switch (id) {
      case kExtraZip64:
        ok = ReadZip64(field, entry);
        break;
      case kExtraExtendedTimestamp:
        ok = ReadExtendedTimestamp(field, times);
        break;
      case kExtraNtfs:
        ok = ReadNtfs(field, times);
        break;
      case kExtraUnicodePath:
        ReadUnicodePath(field, entry, extras);
        break;
      case kExtraAes:
        ok = extras.has_aes = ReadAes(field, entry);
        break;
      default:
        break;
    }
    if (!ok) return DamagedEntry(entry.name, "champ extra 0x" + ToHex(id) + " invalide");
  }
  ApplyTimes(times, entry);
  return extras;
}

}  // namespace unzip
