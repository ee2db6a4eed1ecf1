#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <string>

#include "environment/input_file.h"
#include "environment/long_path_windows.h"
#include "environment/os_error_words.h"
#include "environment/unique_handle_windows.h"

namespace unzip {
namespace {

Error WindowsError(const char* what, const std::filesystem::path& path, DWORD code) {
  return OsArchiveError(static_cast<long>(code), what, PathText(path));
}

bool IsFolder(const std::wstring& long_path) {
  DWORD attributes = GetFileAttributesW(long_path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows refuses a folder opened as a file with "access denied"; the user
// is better told what the path names.
Error OpenFailure(const std::filesystem::path& path, const std::wstring& long_path, DWORD code) {
  if (code == ERROR_ACCESS_DENIED && IsFolder(long_path))
    return ArchiveError("Impossible d'ouvrir l'archive", PathText(path), "c'est un dossier");
  return WindowsError("Impossible d'ouvrir l'archive", path, code);
}

constexpr NTSTATUS kEndOfFile = static_cast<NTSTATUS>(0xC0000011);

class SystemInputFile final : public InputFile {
 public:
  SystemInputFile(UniqueHandle handle, uint64_t size, const std::filesystem::path& path)
      : InputFile(size, path), handle_(std::move(handle)) {}

  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const override;
  // Never mapped: entries are streamed, as a 32-bit process has no room to
  // map them.

 private:
  UniqueHandle handle_;
};

}  // namespace

extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                     PVOID apc_context, PIO_STATUS_BLOCK status, PVOID buffer,
                                     ULONG length, PLARGE_INTEGER offset, PULONG key);

Result<std::unique_ptr<InputFile>> InputFile::Open(const std::filesystem::path& path) {
  std::wstring long_path = LongPath(PathText(path));
  UniqueHandle handle(CreateFileW(long_path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid()) return OpenFailure(path, long_path, GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) {
    return WindowsError("Impossible de lire l'archive", path, GetLastError());
  }
  return std::unique_ptr<InputFile>(std::make_unique<SystemInputFile>(
      std::move(handle), static_cast<uint64_t>(size.QuadPart), path));
}

// ReadFile with an OVERLAPPED asks for a completion packet, which wine
// sends its server on every read even though no port is bound; the
// handle is never bound to one, so none is asked for.
Result<size_t> SystemInputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size()) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset + done);
    ULONG want = static_cast<ULONG>(std::min<size_t>(out.size() - done, 1u << 30));
    IO_STATUS_BLOCK io{};
    NTSTATUS status = NtReadFile(handle_.get(), nullptr, nullptr, nullptr, &io, out.data() + done,
                                 want, &at, nullptr);
    if (status == kEndOfFile) break;
    if (status < 0)
      return WindowsError("Erreur de lecture de l'archive", path(), RtlNtStatusToDosError(status));
    if (io.Information == 0) break;
    done += io.Information;
  }
  return done;
}

}  // namespace unzip
