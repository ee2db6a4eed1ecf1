/*
 * Holds the parts of InputFile that are the same on each platform: handing the handle from one
 * object to another, and exact reads built on ReadAt.
 */
#include "input_file.h"

#include <utility>

namespace unzip {

std::string PathText(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kInvalid)),
      size_(other.size_),
      path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before it is overwritten; without the self-move test this
    // would close the very handle being kept.
    Close();
    handle_ = std::exchange(other.handle_, kInvalid);
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

Status InputFile::ReadExactlyAt(uint64_t offset, std::span<uint8_t> out) const {
  auto got = ReadAt(offset, out);
  if (!got) return got.error();
  if (*got != out.size()) return Error{ErrorKind::kFormat, "Archive tronquée : " + PathText(path_)};
  return Status::Ok();
}

}  // namespace unzip
