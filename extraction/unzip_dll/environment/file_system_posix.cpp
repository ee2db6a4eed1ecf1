// POSIX side of the file system seam: O_NOFOLLOW opens, lstat, rename(2).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "environment/file_errors.h"
#include "environment/file_system.h"
#include "environment/os_error_words.h"
#include "environment/page_toucher_posix.h"
#include "environment/unique_fd_posix.h"

namespace unzip {
namespace {

// The number comes in as an argument instead of being read from errno here, because
// posix_fallocate returns its error and leaves errno alone.
Error PosixError(const std::string& path, int error_number) {
  return OsFileError(error_number, path);
}

// For calls that return 0 on success and set errno otherwise. The call is made as the argument, so
// no other call comes between it and the read of errno.
Status Check(int rc, const std::string& path) {
  if (rc == 0) return Status::Ok();
  return PosixError(path, errno);
}

timespec Seconds(int64_t seconds) {
  timespec time;
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = 0;
  return time;
}

// Owns the descriptor and, once MapForWriting has succeeded, a shared mapping of the same file.
// The destructor unmaps in its body, before the members, and so the descriptor, are destroyed. The
// path serves error messages alone.
class PosixFile final : public WritableFile {
 public:
  PosixFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  ~PosixFile() override { Unmap(); }

  Status Write(const uint8_t* data, std::size_t size) override {
    // write may take fewer bytes than asked: if 4096 of 10000 are taken, the next turn offers the
    // remaining 5904. A signal that interrupts before anything is written is simply retried.
    while (size > 0) {
      ssize_t written = ::write(fd_.get(), data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, errno);
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return Status::Ok();
  }

  Status SetModified(int64_t modified) override {
    Unmap();  // a write through the mapping after this would move the time
    // futimens takes the access time first, then the modification time; both get the same value.
    timespec times[2] = {Seconds(modified), Seconds(modified)};
    return Check(::futimens(fd_.get(), times), path_);
  }

  Status Sync() override { return Check(::fsync(fd_.get()), path_); }

  Status Close() override {
    Unmap();
    // Some file systems report a failed write only at close, so this result must reach the caller.
    if (!fd_.Close()) return PosixError(path_, errno);
    return Status::Ok();
  }

  Result<std::span<uint8_t>> MapForWriting(uint64_t size) override {
    // An empty span sends the caller back to Write. mmap refuses a length of zero, and a second
    // mapping would overwrite the record of the first, which could then not be unmapped.
    if (size == 0 || size > SIZE_MAX || !mapped_.empty()) return std::span<uint8_t>();
    // Storing into a mapped page that the disk has no room for raises SIGBUS instead of returning
    // an error, so the blocks are reserved first. EOPNOTSUPP and EINVAL are taken to mean that the
    // file cannot be reserved this way, and lead back to Write.
    if (int rc = ::posix_fallocate(fd_.get(), 0, static_cast<off_t>(size)); rc != 0) {
      if (rc == EOPNOTSUPP || rc == EINVAL) return std::span<uint8_t>();
      return PosixError(path_, rc);
    }
    void* base = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                        fd_.get(), 0);
    // Neither the reservation nor the failed mapping moved the file offset, so on a fresh file the
    // Write calls that follow still start at byte 0.
    if (base == MAP_FAILED) return std::span<uint8_t>();
    mapped_ = std::span(static_cast<uint8_t*>(base), static_cast<std::size_t>(size));
    toucher_ = std::make_unique<PageToucher>(mapped_);
    return mapped_;
  }

 private:
  // The toucher was given the mapped span, so it goes before the pages do. A second call does
  // nothing, as mapped_ is empty by then; SetModified, Close and the destructor can therefore each
  // call this.
  void Unmap() {
    toucher_.reset();
    if (!mapped_.empty()) ::munmap(mapped_.data(), mapped_.size());
    mapped_ = {};
  }

  UniqueFd fd_;
  std::string path_;
  std::span<uint8_t> mapped_;
  std::unique_ptr<PageToucher> toucher_;
};

// Holds no state of its own: each call works from the paths it is given, which is what lets
// ThreadSafe answer true.
class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<InputFile>> OpenToRead(const std::string& path) override {
    return InputFile::Open(PathFromText(path));
  }

  // O_CREAT with O_EXCL fails with EEXIST when the name is taken, even by a dangling link, so
  // nothing standing is opened or truncated.
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    // Read too: a shared mapping of the file needs it.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) return PosixError(path, errno);
    return std::unique_ptr<WritableFile>(std::make_unique<PosixFile>(std::move(fd), path));
  }

  Result<std::string> ReadSmallFile(const std::string& path) override {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return PosixError(path, errno);
    std::string text;
    char buffer[4096];
    ssize_t got;
    // A read of 0 is the end of the file; short reads are just appended.
    while ((got = ::read(fd.get(), buffer, sizeof buffer)) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return PosixError(path, errno);
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  // A link at either name is moved or replaced as itself. Both names must be on one file system,
  // or rename fails with EXDEV.
  Status Rename(const std::string& from, const std::string& to) override {
    return Check(::rename(from.c_str(), to.c_str()), to);
  }
  Status RemoveFile(const std::string& path) override {
    return Check(::unlink(path.c_str()), path);
  }
  Status RemoveFolder(const std::string& path) override {
    return Check(::rmdir(path.c_str()), path);
  }
  // Makes the last level alone; a missing parent or a name already taken is an error.
  Status MakeFolder(const std::string& path) override {
    return Check(::mkdir(path.c_str(), 0755), path);
  }
  Status MakeSymlink(const std::string& target, const std::string& path) override {
    return Check(::symlink(target.c_str(), path.c_str()), path);
  }

  Status SetExecutable(const std::string& path) override {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return PosixError(path, errno);
    // chmod would follow a link and change its target, so whatever is not a regular file is left
    // as it is, and that counts as success.
    if (!S_ISREG(info.st_mode)) return Status::Ok();
    mode_t mode = info.st_mode & 07777;
    // Each read bit moves two places down onto its execute bit: 0644 gives 0111 and becomes 0755,
    // while 0640 gives 0110 and becomes 0750.
    mode |= (mode & 0444) >> 2;  // execute wherever read is allowed
    return Check(::chmod(path.c_str(), mode), path);
  }

  Result<FileInfo> Stat(const std::string& path) override {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      // ENOTDIR means that a parent in the path is not a folder, so nothing can stand there
      // either. Other failures, such as a refused access, stay errors, so that they do not pass
      // for a free name.
      if (errno == ENOENT || errno == ENOTDIR) return FileInfo{};
      return PosixError(path, errno);
    }
    FileInfo result;
    if (S_ISREG(info.st_mode))
      result.kind = FileKind::kFile;
    else if (S_ISDIR(info.st_mode))
      result.kind = FileKind::kDirectory;
    else if (S_ISLNK(info.st_mode))
      result.kind = FileKind::kLink;
    else
      result.kind = FileKind::kOther;
    result.size = static_cast<uint64_t>(info.st_size);
    result.modified = static_cast<int64_t>(info.st_mtime);
    return result;
  }

  Result<uint64_t> FreeSpace(const std::string& path) override {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) return PosixError(path, errno);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes
    // first so that the product is 64-bit: 2,000,000 blocks of 4096 bytes make 8,192,000,000.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  }

  Result<std::vector<std::string>> List(const std::string& path) override {
    UniqueDir dir(::opendir(path.c_str()));
    if (!dir.valid()) return PosixError(path, errno);
    std::vector<std::string> names;
    for (;;) {
      // readdir returns null both at the end and on failure; only errno
      // tells them apart, and a folder half listed would pass for whole.
      errno = 0;
      dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) break;
      // Copied at once, since the next readdir may overwrite the entry.
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) return PosixError(path, errno);
    return names;
  }

  // Nothing on POSIX keeps a file from being unlinked.
  Status RemoveLater(const std::string& path) override { return RemoveFile(path); }

  const HostRules& Rules() const override { return kPosixRules; }
  bool ThreadSafe() const override { return true; }
  // PATH_MAX counts the closing null, which PathUnits does not: a limit of 4096 leaves 4095 bytes.
  std::size_t LongestPath() const override { return PATH_MAX - 1; }
};

}  // namespace

// Built on the first call, which the language makes safe between threads; later calls return the
// same object.
FileSystem& SystemFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace unzip
