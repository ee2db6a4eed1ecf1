#pragma once
// The extra fields of a central directory header that change what the
// entry is: ZIP64 sizes and offset, times, Unicode name, AES parameters.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "support/error.h"
#include "zip/zip_entry.h"

namespace unzip {

struct CentralExtras {
  std::optional<std::string> unicode_name;  // 0x7075 whose CRC matched
  bool has_aes = false;
};

// Reads `extra` into `entry`, whose 32-bit fields are already set: masked
// sizes and offset are replaced from the ZIP64 field, times from the
// extended timestamp or NTFS field. kFormat for a malformed field.
Result<CentralExtras> ReadCentralExtras(std::span<const uint8_t> extra, ZipEntry& entry);

}  // namespace unzip
