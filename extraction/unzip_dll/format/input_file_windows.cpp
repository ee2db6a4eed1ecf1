/*
 * Opens and reads the archive through Win32 handles. Each ReadFile carries its own offset, so
 * readers do not depend on a shared file pointer. System error codes become errors with the path
 * and a French reason.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "input_file.h"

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

Error WindowsError(ErrorKind kind, const char* what, const std::filesystem::path& path,
                   DWORD code) {
  return Error{kind, std::string(what) + " " + PathText(path) + " : " + Reason(code)};
}

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Result<InputFile> InputFile::Open(const std::filesystem::path& path) {
  // Others may read, rename or delete the archive while it is open, but not write to it; if a
  // program already has it open for writing, this call fails with a sharing violation.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return WindowsError(ErrorKind::kArchiveMissing, "Impossible d'ouvrir l'archive", path,
                        GetLastError());
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) {
    // Saved first, because CloseHandle may replace the last error.
    DWORD code = GetLastError();
    CloseHandle(handle);
    return WindowsError(ErrorKind::kArchiveMissing, "Impossible de lire l'archive", path, code);
  }
  return InputFile(reinterpret_cast<intptr_t>(handle), static_cast<uint64_t>(size.QuadPart), path);
}

void InputFile::Close() {
  // Neither -1 nor 0 is a handle to close, and the reset below makes a second Close do nothing.
  if (handle_ != kInvalid && handle_ != 0) CloseHandle(AsHandle(handle_));
  handle_ = kInvalid;
}

Result<size_t> InputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size() && offset + done < size_) {
    uint64_t at = offset + done;
    // The handle is synchronous, so the call still waits; the structure only carries the 64-bit
    // offset in two halves. Offset 0x180000000 gives Offset 0x80000000 and OffsetHigh 1.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    // ReadFile counts in a DWORD, so one request is capped at 1 GiB and the loop does the rest:
    // 2.5 GiB takes at least three calls.
    DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), out.data() + done, want, &got, &where)) {
      DWORD code = GetLastError();
      // With an OVERLAPPED, a synchronous read that starts at the end of the file fails with this
      // code instead of giving 0 bytes; both count as the end.
      if (code == ERROR_HANDLE_EOF) break;
      return WindowsError(ErrorKind::kArchiveMissing, "Erreur de lecture de l'archive", path_,
                          code);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Entries are streamed here: a 32-bit process has no room to map them.
std::unique_ptr<Mapping> InputFile::Map(uint64_t, uint64_t) const { return nullptr; }

Mapping::~Mapping() = default;

}  // namespace unzip
