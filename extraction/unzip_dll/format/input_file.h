#pragma once
// The archive file, read-only, by positional reads: several readers may
// read one file at once. OS errors are translated here, with the path.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "error.h"

namespace unzip {

// A path as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

class InputFile {
 public:
  // kArchiveMissing when the file cannot be opened.
  static Result<InputFile> Open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Reads up to out.size() bytes at `offset`; fewer only at the end of the
  // file. kArchiveMissing on a read error.
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const;
  // Exactly out.size() bytes, else kFormat (the archive is cut short).
  Status ReadExactlyAt(uint64_t offset, std::span<uint8_t> out) const;

 private:
  using NativeHandle = intptr_t;  // a file descriptor or a HANDLE
  static constexpr NativeHandle kInvalid = -1;

  InputFile(NativeHandle handle, uint64_t size, std::filesystem::path path)
      : handle_(handle), size_(size), path_(std::move(path)) {}
  void Close();

  NativeHandle handle_ = kInvalid;
  uint64_t size_ = 0;
  std::filesystem::path path_;
};

}  // namespace unzip
