#pragma once
// A shared library loaded by its full path, unloaded when the owner goes.
#include <string>

namespace platform {

class SharedLibrary {
 public:
  // Loads the library at `full_path` only: never from the current folder or
  // a search path. Throws nimbal::Failure: kFileNotFoundFailure when there
  // is no such file, kLibraryNotFoundFailure when it cannot be loaded.
  static SharedLibrary Load(const std::wstring& full_path);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of the exported symbol `name`, or null when there is none.
  void* Symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  static void Close(void* handle) noexcept;  // per platform

  void* handle_ = nullptr;
};

}  // namespace platform
