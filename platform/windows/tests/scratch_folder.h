#pragma once
#include <windows.h>

// A fresh folder under the temporary folder, removed with all it holds.
#include <string>

namespace platform::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without a trailing backslash.
  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

  // Creates the file `name` (one byte long) with the given attributes.
  void AddFile(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const;
  void AddFolder(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// The folder that holds the running test executable.
std::wstring TestExecutableFolder();

}  // namespace platform::testing
