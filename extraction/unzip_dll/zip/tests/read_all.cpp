/*
 * Lets tests read entries through the archive's own reader and write or alter files on disk.
 * ReadEntry keeps what came out before a failure, so a caller can check both the error and the
 * data already given. FindEntry and PatchFileByte report trouble as a test failure but return to
 * their caller, which has to check for null itself.
 */
#include "zip/tests/read_all.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace unzip::testing {

ReadOutcome ReadEntry(const ZipArchive& archive, const ZipEntry& entry, std::string_view password,
                      size_t piece) {
  ReadOutcome outcome;
  auto reader = archive.OpenEntry(entry, password);
  if (!reader) {
    outcome.status = reader.error();
    return outcome;
  }
  // `piece` must be above zero, as an empty buffer can receive nothing.
  std::vector<uint8_t> buffer(piece);
  for (;;) {
    auto got = (*reader)->Read(buffer);
    if (!got) {
      outcome.status = got.error();
      return outcome;
    }
    if (*got == 0) return outcome;
    outcome.data.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

const ZipEntry* FindEntry(const ZipArchive& archive, std::string_view name) {
  for (const ZipEntry& entry : archive.entries()) {
    // Points into the archive's own list, so it must not outlive it.
    if (entry.name == name) return &entry;
  }
  ADD_FAILURE() << "no entry named " << name;
  return nullptr;
}

std::filesystem::path WriteTempFile(const std::string& name, std::string_view bytes) {
  auto path = std::filesystem::temp_directory_path() / ("unzip_format_" + name);
  // A fresh file rather than a truncated one: file systems flush a file
  // replaced by truncation when it is closed, which is slow.
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void PatchFileByte(const std::filesystem::path& path, uint64_t offset, char byte) {
  // Opening for both reading and writing keeps the content; writing alone would empty the file.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(byte);
  ASSERT_TRUE(file.good()) << path;
}

}  // namespace unzip::testing
