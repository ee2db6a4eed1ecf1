#pragma once
// One entry of the central directory, decoded. All offsets are absolute
// positions in the archive file (corrected for data before the archive);
// all sizes are 64-bit.
#include <cstdint>
#include <string>

namespace unzip {

enum class Encryption {
  kNone,
  kTraditional,  // PKWARE "ZipCrypto"
  kAes,          // WinZip AES, AE-1 or AE-2
  kStrong,       // PKWARE strong encryption: never readable here
};

// DOS date and time as stored (local time, 2-second steps), split.
struct DosDateTime {
  int year = 1980;  // 1980..2107
  int month = 1;    // 1..12 (0 when the field is zero)
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct ZipEntry {
  std::string raw_name;  // the bytes of the central directory
  std::string name;      // UTF-8, as the archive means it

  uint16_t method = 0;         // the real method (AES entries: from 0x9901)
  uint16_t header_method = 0;  // as written in the header (99 for AES)
  uint16_t flags = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;  // includes encryption header/trailer
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
  uint64_t data_offset = 0;  // first byte after the local header

  Encryption encryption = Encryption::kNone;
  uint8_t aes_strength = 0;  // 1, 2, 3: 128, 192, 256-bit keys
  uint16_t aes_version = 0;  // 1 (AE-1, CRC kept) or 2 (AE-2, no CRC)

  // Modification time in seconds since 1970-01-01 UTC. From the extended
  // timestamp or NTFS extra field when present (`mtime_is_utc`); else the
  // DOS time read as the machine's local time.
  int64_t mtime = 0;
  uint32_t mtime_nanoseconds = 0;
  bool mtime_is_utc = false;
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;

  uint8_t host = 0;  // "made by" system
  uint16_t version_made_by = 0;
  uint32_t external_attributes = 0;
  uint32_t unix_mode = 0;  // external_attributes >> 16 for Unix hosts, else 0

  bool is_directory = false;
  bool is_symlink = false;  // Unix-made, S_IFLNK; the data is the target
  bool is_text = false;     // internal attributes bit 0

  bool encrypted() const { return encryption != Encryption::kNone; }
  // Writers encrypt an empty file into nothing at all (zip.js): no
  // header, no code, so no password to check and nothing to decrypt.
  bool nothing_to_decrypt() const {
    return encrypted() && compressed_size == 0 && uncompressed_size == 0 && crc32 == 0;
  }
  // Whether the CRC-32 of the data is checked (AE-2 relies on its MAC).
  bool has_crc() const { return !(encryption == Encryption::kAes && aes_version == 2); }
};

DosDateTime SplitDosDateTime(uint16_t dos_date, uint16_t dos_time);

}  // namespace unzip
