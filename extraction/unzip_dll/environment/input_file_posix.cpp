/*
 * Opens an archive on a POSIX system and serves its bytes in two ways: positional reads, which
 * share no file position between readers, and read-only mappings. The size is taken once at
 * opening and bounds both. Failed opens and reads come back as errors naming the path, while a
 * failed mapping is just null, leaving the caller to read instead.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "environment/input_file.h"
#include "environment/os_error_words.h"
#include "environment/unique_fd_posix.h"

namespace unzip {
namespace {

Error PosixError(const char* what, const std::filesystem::path& path, int code) {
  return OsArchiveError(code, what, PathText(path));
}

// A folder, a device, a pipe: open(2) takes them all, but none is an archive.
Error NotARegularFile(const std::filesystem::path& path, mode_t mode) {
  // A folder gets the system's own words for EISDIR; other kinds have no errno that fits, hence
  // the fixed text.
  if (S_ISDIR(mode)) return PosixError("Impossible de lire l'archive", path, EISDIR);
  return ArchiveError("Impossible de lire l'archive", PathText(path), "ce n'est pas un fichier");
}

class MappedPart final : public Mapping {
 public:
  MappedPart(UniqueMappedView view, std::span<const uint8_t> bytes)
      : Mapping(bytes), view_(std::move(view)) {}

 private:
  UniqueMappedView view_;
};

class SystemInputFile final : public InputFile {
 public:
  SystemInputFile(UniqueFd fd, uint64_t size, const std::filesystem::path& path)
      : InputFile(size, path), fd_(std::move(fd)) {}

  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const override;
  std::unique_ptr<Mapping> Map(uint64_t offset, uint64_t length) const override;

 private:
  UniqueFd fd_;
};

}  // namespace

Result<std::unique_ptr<InputFile>> InputFile::Open(const std::filesystem::path& path) {
  // Non-blocking, so that a pipe in the archive's place is refused below
  // rather than waited on for ever; reads of a regular file never block.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    return PosixError("Impossible d'ouvrir l'archive", path, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return PosixError("Impossible de lire l'archive", path, errno);
  }
  if (!S_ISREG(info.st_mode)) return NotARegularFile(path, info.st_mode);
  return std::unique_ptr<InputFile>(
      std::make_unique<SystemInputFile>(std::move(fd), static_cast<uint64_t>(info.st_size), path));
}

Result<size_t> SystemInputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size()) {
    ssize_t n =
        ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    // A signal came before any byte was read; the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return PosixError("Erreur de lecture de l'archive", path(), errno);
    }
    // The file has become shorter than it was at opening; without this the loop would never end.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::unique_ptr<Mapping> SystemInputFile::Map(uint64_t offset, uint64_t length) const {
  auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // mmap takes only offsets that are multiples of the page size. With 4096-byte pages, offset 5000
  // and length 100 give start 4096 and span 904 + 100 = 1004.
  uint64_t start = offset - offset % page;
  uint64_t span = offset - start + length;
  // mmap refuses an empty range, and touching pages past the end of the file would raise a signal.
  if (length == 0 || offset + length > size() || span > SIZE_MAX) return nullptr;
  auto size = static_cast<std::size_t>(span);
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_.get(),
                      static_cast<off_t>(start));
  if (base == MAP_FAILED) return nullptr;
  ::madvise(base, size, MADV_SEQUENTIAL);
  UniqueMappedView view(std::span(static_cast<uint8_t*>(base), size));
  // Skips the bytes mapped only for alignment, 904 in the example above. Worked out before the
  // view is moved from in the return.
  auto bytes = std::span<const uint8_t>(view.get().data() + (offset - start),
                                        static_cast<std::size_t>(length));
  return std::make_unique<MappedPart>(std::move(view), bytes);
}

}  // namespace unzip
