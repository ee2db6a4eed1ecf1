// The long-path form every open on Windows goes through.
#include "environment/long_path_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace unzip {
namespace {

std::wstring CurrentFolder() {
  // The first call returns the size with the terminating null, the second the length without it,
  // so the resize drops the terminator.
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  // A drive root such as "C:\" already ends in a backslash.
  if (folder.back() != L'\\') folder.push_back(L'\\');
  return folder;
}

TEST(LongPath, IsAbsoluteWithBackslashesAndThePrefix) {
  struct Case {
    const char* path;
    std::wstring expected;
  };
  const Case cases[] = {
      {"C:/Program Files/Nimbal/update.zip", L"\\\\?\\C:\\Program Files\\Nimbal\\update.zip"},
      {"C:\\a\\..\\b\\.\\c.zip", L"\\\\?\\C:\\b\\c.zip"},
      {"//server/share/update.zip", L"\\\\?\\UNC\\server\\share\\update.zip"},
      {"\\\\?\\C:\\already\\long", L"\\\\?\\C:\\already\\long"},
      {"C:/\xc3\xa9t\xc3\xa9.zip", L"\\\\?\\C:\\\u00e9t\u00e9.zip"},
      {"relative/update.zip", L"\\\\?\\" + CurrentFolder() + L"relative\\update.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(LongPath(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace unzip
