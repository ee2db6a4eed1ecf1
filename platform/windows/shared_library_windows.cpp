#include <windows.h>

#include <string>

#include "platform/ansi_text.h"
#include "platform/failure.h"
#include "platform/shared_library.h"

namespace platform {
namespace {

std::string Describe(const std::wstring& full_path, DWORD error) {
  return ToLibraryText(full_path) + ": error " + std::to_string(error);
}

// "C:\..." or "\\server\...": anything else would be resolved against the
// current folder.
bool IsFullPath(const std::wstring& path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool unc = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
  return drive || unc;
}

}  // namespace

SharedLibrary SharedLibrary::Load(const std::wstring& full_path) {
  if (!IsFullPath(full_path)) {
    throw nimbal::Failure(nimbal::kFileNotFoundFailure, "SharedLibrary",
                          "not a full path: " + ToLibraryText(full_path));
  }
  const DWORD attributes = GetFileAttributesW(full_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw nimbal::Failure(nimbal::kFileNotFoundFailure, "SharedLibrary",
                          Describe(full_path, GetLastError()));
  }
  // The library's own dependencies come from its folder and the system
  // folder only, never the current folder or PATH.
  HMODULE module = LoadLibraryExW(full_path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Windows 7 without KB2533623 lacks those flags; a full path with the
    // altered search order still starts from the library's own folder.
    module = LoadLibraryExW(full_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (module == nullptr) {
    throw nimbal::Failure(nimbal::kLibraryNotFoundFailure, "SharedLibrary",
                          Describe(full_path, GetLastError()));
  }
  return SharedLibrary(reinterpret_cast<void*>(module));
}

void SharedLibrary::Close(void* handle) noexcept { FreeLibrary(static_cast<HMODULE>(handle)); }

void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
