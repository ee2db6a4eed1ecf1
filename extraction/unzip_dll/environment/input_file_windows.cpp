#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <string>

#include "environment/input_file.h"
#include "environment/unique_handle_windows.h"

namespace unzip {
namespace {

std::string Reason(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "fichier introuvable";
    case ERROR_ACCESS_DENIED:
      return "accès refusé";
    case ERROR_SHARING_VIOLATION:
      return "fichier utilisé par un autre programme";
    default:
      return "erreur " + std::to_string(code);
  }
}

Error ArchiveError(ErrorKind kind, const char* what, const std::filesystem::path& path,
                   const std::string& reason) {
  return Error{kind, std::string(what) + " " + PathText(path) + " : " + reason};
}

Error WindowsError(ErrorKind kind, const char* what, const std::filesystem::path& path,
                   DWORD code) {
  return ArchiveError(kind, what, path, Reason(code));
}

bool IsFolder(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows refuses a folder opened as a file with "access denied"; the user
// is better told what the path names.
Error OpenFailure(const std::filesystem::path& path, DWORD code) {
  bool folder = code == ERROR_ACCESS_DENIED && IsFolder(path);
  return ArchiveError(ErrorKind::kArchiveMissing, "Impossible d'ouvrir l'archive", path,
                      folder ? "c'est un dossier" : Reason(code));
}

constexpr NTSTATUS kEndOfFile = static_cast<NTSTATUS>(0xC0000011);

}  // namespace

extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                     PVOID apc_context, PIO_STATUS_BLOCK status, PVOID buffer,
                                     ULONG length, PLARGE_INTEGER offset, PULONG key);

struct InputFile::Native {
  UniqueHandle handle;
};

void InputFile::NativeDeleter::operator()(Native* native) const noexcept { delete native; }

Result<InputFile> InputFile::Open(const std::filesystem::path& path) {
  UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid()) return OpenFailure(path, GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) {
    return WindowsError(ErrorKind::kArchiveMissing, "Impossible de lire l'archive", path,
                        GetLastError());
  }
  NativePtr native(new Native{std::move(handle)});
  return InputFile(std::move(native), static_cast<uint64_t>(size.QuadPart), path);
}

// ReadFile with an OVERLAPPED asks for a completion packet, which wine
// sends its server on every read even though no port is bound; the
// handle is never bound to one, so none is asked for.
Result<size_t> InputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size_) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset + done);
    ULONG want = static_cast<ULONG>(std::min<size_t>(out.size() - done, 1u << 30));
    IO_STATUS_BLOCK io{};
    NTSTATUS status = NtReadFile(file_->handle.get(), nullptr, nullptr, nullptr, &io,
                                 out.data() + done, want, &at, nullptr);
    if (status == kEndOfFile) break;
    if (status < 0)
      return WindowsError(ErrorKind::kArchiveMissing, "Erreur de lecture de l'archive", path_,
                          RtlNtStatusToDosError(status));
    if (io.Information == 0) break;
    done += io.Information;
  }
  return done;
}

// Entries are streamed here: a 32-bit process has no room to map them.
std::unique_ptr<Mapping> InputFile::Map(uint64_t, uint64_t) const { return nullptr; }

Mapping::~Mapping() = default;

}  // namespace unzip
