#pragma once
// The engine's only way to the disk: the archive it reads, every operation
// that changes or inspects the destination, and the rules of the host (its
// names, case, links), so that OS errors are translated once (into an Error
// carrying the path and a French message), so that a test can wrap it to
// make the N-th operation fail, and so that one build can run under either
// host's rules (memory_file_system.h).
//
// Paths are UTF-8 with '/' as separator. Nothing here follows a symbolic
// link or a junction: Stat reports the link itself, CreateNew refuses to
// open through one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "environment/host_rules.h"
#include "environment/input_file.h"
#include "support/error.h"

namespace unzip {

enum class FileKind { kMissing, kFile, kDirectory, kLink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kMissing;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status Write(const uint8_t* data, std::size_t size) = 0;
  // The time the file keeps; after the last write, which would change it.
  virtual Status SetModified(int64_t modified) = 0;
  // Flushes to the device; only for the journal, never per extracted file.
  virtual Status Sync() = 0;
  virtual Status Close() = 0;
  // Sizes the file to `size`, its blocks reserved (a full disk fails here,
  // not while the mapping is written), and maps it for writing until
  // Close; empty where files are not mapped: they are written instead.
  virtual Result<std::span<uint8_t>> MapForWriting(uint64_t) { return std::span<uint8_t>(); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The archive at `path`, to read; kArchiveMissing when it cannot be.
  virtual Result<std::unique_ptr<InputFile>> OpenToRead(const std::string& path) = 0;

  // Creates a file that must not exist yet.
  virtual Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) = 0;
  virtual Result<std::string> ReadSmallFile(const std::string& path) = 0;
  // Replaces `to` if it exists (a file or a link, never what a link points to).
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status RemoveFile(const std::string& path) = 0;
  virtual Status RemoveFolder(const std::string& path) = 0;
  virtual Status MakeFolder(const std::string& path) = 0;
  virtual Status MakeSymlink(const std::string& target, const std::string& path) = 0;
  virtual Status SetExecutable(const std::string& path) = 0;
  virtual Result<FileInfo> Stat(const std::string& path) = 0;
  virtual Result<uint64_t> FreeSpace(const std::string& path) = 0;
  // Names (not paths) of the entries of a folder, "." and ".." left out.
  virtual Result<std::vector<std::string>> List(const std::string& path) = 0;
  // A file that cannot be removed now (a running program): removed as soon
  // as the system allows. Fails where nothing can be arranged.
  virtual Status RemoveLater(const std::string& path) = 0;
  // How this system reads names and what it holds: the engine's only
  // source for them.
  virtual const HostRules& Rules() const = 0;
  // Whether calls may come from several threads at once; files are then
  // staged on worker threads.
  virtual bool ThreadSafe() const { return false; }
  // The longest path this system opens, in the units PathUnits counts: a
  // longer one fails whatever is done, so a plan refuses it up front.
  virtual std::size_t LongestPath() const { return SIZE_MAX; }
  virtual std::size_t PathUnits(std::string_view utf8) const { return utf8.size(); }
};

// The real file system of this platform.
FileSystem& SystemFileSystem();

}  // namespace unzip
