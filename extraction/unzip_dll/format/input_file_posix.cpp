/*
 * Opens, reads and maps a regular file through a POSIX descriptor. Reads use pread, which leaves
 * the file position alone, so several readers do not disturb one another. Open and read failures
 * become errors with the path and a French reason, while a failed mapping is just null.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "input_file.h"

namespace unzip {
namespace {

std::string Reason(int code) {
  switch (code) {
    case ENOENT:
      return "fichier introuvable";
    case EACCES:
    case EPERM:
      return "accès refusé";
    case EISDIR:
      return "c'est un dossier";
    default:
      return "erreur " + std::to_string(code);
  }
}

Error PosixError(ErrorKind kind, const char* what, const std::filesystem::path& path, int code) {
  return Error{kind, std::string(what) + " " + PathText(path) + " : " + Reason(code)};
}

}  // namespace

Result<InputFile> InputFile::Open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return PosixError(ErrorKind::kArchiveMissing, "Impossible d'ouvrir l'archive", path, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    int code = S_ISREG(info.st_mode) ? errno : EISDIR;
    ::close(fd);
    return PosixError(ErrorKind::kArchiveMissing, "Impossible de lire l'archive", path, code);
  }
  // The size seen here bounds later reads and mappings, even if the file grows.
  return InputFile(fd, static_cast<uint64_t>(info.st_size), path);
}

void InputFile::Close() {
  if (handle_ != kInvalid) ::close(static_cast<int>(handle_));
  handle_ = kInvalid;
}

Result<size_t> InputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  // pread may give less than asked, so the loop runs until the buffer is full or size_ is reached.
  // With a size of 100, offset 90 and a 16-byte buffer, 10 bytes come back and the loop ends.
  while (done < out.size() && offset + done < size_) {
    ssize_t n = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                        static_cast<off_t>(offset + done));
    // A signal came before any byte was read, so the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return PosixError(ErrorKind::kArchiveMissing, "Erreur de lecture de l'archive", path_, errno);
    }
    // The file is now shorter than size_; what was read so far is returned.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::unique_ptr<Mapping> InputFile::Map(uint64_t offset, uint64_t length) const {
  auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // mmap wants an offset on a page boundary, so the mapping starts at the one below and the view
  // is shifted. With 4096-byte pages, offset 5000 and length 100 give start 4096, span 1004 and a
  // view 904 bytes into the mapping.
  uint64_t start = offset - offset % page;
  uint64_t span = offset - start + length;
  if (length == 0 || offset + length > size_ || span > SIZE_MAX) return nullptr;
  auto size = static_cast<std::size_t>(span);
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE,
                      static_cast<int>(handle_), static_cast<off_t>(start));
  if (base == MAP_FAILED) return nullptr;
  ::madvise(base, size, MADV_SEQUENTIAL);
  auto bytes = std::span(static_cast<const uint8_t*>(base) + (offset - start),
                         static_cast<std::size_t>(length));
  return std::make_unique<Mapping>(base, size, bytes);
}

// Takes back the whole mapping from its page boundary, not just the shifted view.
Mapping::~Mapping() { ::munmap(base_, size_); }

}  // namespace unzip
