/*
 * Converts paths to and from UTF-8 and builds the exact read on the virtual ReadAt, whose short
 * count becomes a format error.
 */
#include "environment/input_file.h"

namespace unzip {

std::string PathText(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromText(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

Status InputFile::ReadExactlyAt(uint64_t offset, std::span<uint8_t> out) const {
  auto got = ReadAt(offset, out);
  if (!got) return got.error();
  // With 30 bytes asked and 10 left in the file, ReadAt succeeds with 10.
  if (*got != out.size())
    return Error{ErrorKind::kFormat, "Archive tronquée : " + PathText(path())};
  return Status::Ok();
}

}  // namespace unzip
