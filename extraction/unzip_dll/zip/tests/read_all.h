#pragma once
// Helpers of the reader's tests: read an entry whole, open byte strings.
#include <filesystem>
#include <string>
#include <string_view>

#include "zip/zip_archive.h"

namespace unzip::testing {

struct ReadOutcome {
  Status status;     // the first failure, if any
  std::string data;  // what was read before it
};

// Opens the entry and reads it to its end in pieces of `piece` bytes.
ReadOutcome ReadEntry(const ZipArchive& archive, const ZipEntry& entry,
                      std::string_view password = {}, size_t piece = 8192);

// The first entry whose decoded name is `name`; fails the test if none.
const ZipEntry* FindEntry(const ZipArchive& archive, std::string_view name);

// Writes `bytes` to a fresh file in the test's temporary folder.
std::filesystem::path WriteTempFile(const std::string& name, std::string_view bytes);
// Overwrites one byte of an existing file in place.
void PatchFileByte(const std::filesystem::path& path, uint64_t offset, char byte);

}  // namespace unzip::testing
