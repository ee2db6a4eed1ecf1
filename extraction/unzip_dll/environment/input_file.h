#pragma once
// The archive file, read-only, by positional reads: several readers may
// read one file at once. OS errors are translated here, with the path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "support/error.h"

namespace unzip {

// A path as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

// A read-only view of part of a file, mapped into memory.
class Mapping {
 public:
  Mapping(void* base, std::size_t size, std::span<const uint8_t> bytes)
      : base_(base), size_(size), bytes_(bytes) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  void* base_;
  std::size_t size_;
  std::span<const uint8_t> bytes_;
};

class InputFile {
 public:
  // kArchiveMissing when the file cannot be opened.
  static Result<InputFile> Open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept = default;
  InputFile& operator=(InputFile&& other) noexcept = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() = default;

  uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Reads up to out.size() bytes at `offset`; fewer only at the end of the
  // file. kArchiveMissing on a read error.
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const;
  // Exactly out.size() bytes, else kFormat (the archive is cut short).
  Status ReadExactlyAt(uint64_t offset, std::span<uint8_t> out) const;
  // The bytes at [offset, offset + length) mapped for one sequential pass;
  // null where the system cannot (then they are read).
  std::unique_ptr<Mapping> Map(uint64_t offset, uint64_t length) const;

 private:
  // The open file in the platform's own owner (a UniqueFd, a UniqueHandle),
  // defined beside the calls that use it so that they stay out of here.
  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const noexcept;
  };
  using NativePtr = std::unique_ptr<Native, NativeDeleter>;

  InputFile(NativePtr file, uint64_t size, std::filesystem::path path)
      : file_(std::move(file)), size_(size), path_(std::move(path)) {}

  NativePtr file_;
  uint64_t size_ = 0;
  std::filesystem::path path_;
};

}  // namespace unzip
