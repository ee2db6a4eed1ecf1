#include <windows.h>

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

Result<size_t> SystemInputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size()) {
    uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle_.get(), out.data() + done, want, &got, &where)) {
      DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      return WindowsError("Erreur de lecture de l'archive", path(), code);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace unzip
