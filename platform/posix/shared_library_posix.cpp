/*
 * Loads a shared library by absolute path and looks up its symbols. Load runs stat before dlopen
 * so that a path that cannot be examined and a file that cannot be loaded give different failure
 * numbers; the handle then goes to the SharedLibrary it returns.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ansi_text.h"
#include "platform/failure.h"
#include "platform/shared_library.h"

namespace platform {

SharedLibrary SharedLibrary::Load(const std::wstring& full_path) {
  const std::string path = ToLibraryText(full_path);
  // Only a path with a slash is taken as a path by dlopen; anything else
  // would go through the search path.
  if (path.empty() || path.front() != '/') {
    throw nimbal::Failure(nimbal::kFileNotFoundFailure, "SharedLibrary",
                          "not a full path: " + path);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    throw nimbal::Failure(nimbal::kFileNotFoundFailure, "SharedLibrary",
                          path + ": " + std::strerror(errno));
  }
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the library's symbols out of later lookups by other libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message once read, so it is called a single time.
    const char* reason = dlerror();
    throw nimbal::Failure(nimbal::kLibraryNotFoundFailure, "SharedLibrary",
                          reason != nullptr ? reason : path);
  }
  return SharedLibrary(handle);
}

void SharedLibrary::Close(void* handle) noexcept { dlclose(handle); }

void* SharedLibrary::Symbol(const char* name) const {
  // dlsym may take a null handle as a search of the whole process.
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace platform
