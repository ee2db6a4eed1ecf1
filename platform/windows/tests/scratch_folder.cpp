/*
 * Builds and clears the throwaway folders that tests use on the real file system. The constructor
 * creates a folder under the temporary path, AddFile and AddFolder fill it, and the destructor
 * deletes the whole tree. Failed creations are reported as test failures, while failed deletions
 * are ignored.
 */
#include "platform/windows/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::testing {
namespace {

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // In a do-while loop "continue" still evaluates the condition, so the next entry is fetched.
      // Without this check the recursion would enter the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      // A read-only file cannot be deleted, so the attributes are reset first.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // Windows removes only empty folders, so this comes after the contents are gone.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns a path that ends in a backslash, so none is added.
  path_ = std::wstring(temp) + L"nimbal-ui-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(GetTickCount64());
  if (!CreateDirectoryW(path_.c_str(), nullptr)) ADD_FAILURE() << "cannot create scratch folder";
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void ScratchFolder::AddFile(const std::wstring& name, DWORD attributes) const {
  const std::wstring path = *this / name;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create a scratch file";
  DWORD written = 0;
  WriteFile(file, "x", 1, &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
}

void ScratchFolder::AddFolder(const std::wstring& name) const {
  ASSERT_TRUE(CreateDirectoryW((*this / name).c_str(), nullptr));
}

std::wstring TestExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

}  // namespace platform::testing
