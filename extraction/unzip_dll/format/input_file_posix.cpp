#include <fcntl.h>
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
  return InputFile(fd, static_cast<uint64_t>(info.st_size), path);
}

void InputFile::Close() {
  if (handle_ != kInvalid) ::close(static_cast<int>(handle_));
  handle_ = kInvalid;
}

Result<size_t> InputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size_) {
    ssize_t n = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return PosixError(ErrorKind::kArchiveMissing, "Erreur de lecture de l'archive", path_, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace unzip
