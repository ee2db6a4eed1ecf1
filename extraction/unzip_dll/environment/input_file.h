#pragma once
// The archive file, read-only. OS errors are translated here, with the path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.h"

namespace unzip {

// A path as UTF-8 text, for messages, and back.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(std::string_view utf8);

// A read-only view of part of a file, mapped into memory until destroyed.
class Mapping {
 public:
  explicit Mapping(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  virtual ~Mapping() = default;
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

// The archive, read by positional reads: several readers may read one file
// at once. The system's comes from Open, an in-memory one from the
// environment that holds it.
class InputFile {
 public:
  // The file at `path` on this system's disk; kArchiveMissing when it
  // cannot be opened.
  static Result<std::unique_ptr<InputFile>> Open(const std::filesystem::path& path);

  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  virtual ~InputFile() = default;

  uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Reads up to out.size() bytes at `offset`; fewer only at the end of the
  // file. kArchiveMissing on a read error.
  virtual Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
  // Exactly out.size() bytes, else kFormat (the archive is cut short).
  Status ReadExactlyAt(uint64_t offset, std::span<uint8_t> out) const;
  // The bytes at [offset, offset + length) mapped for one sequential pass;
  // null where the system cannot (then they are read).
  virtual std::unique_ptr<Mapping> Map(uint64_t, uint64_t) const { return nullptr; }

 protected:
  InputFile(uint64_t size, std::filesystem::path path) : size_(size), path_(std::move(path)) {}

 private:
  uint64_t size_ = 0;
  std::filesystem::path path_;
};

}  // namespace unzip
