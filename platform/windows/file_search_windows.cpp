#include <windows.h>

#include "platform/file_search.h"
#include "platform/windows/ui_handles.h"

namespace platform {
namespace {

bool IsOrdinaryFile(const WIN32_FIND_DATAW& found) {
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kNotOrdinary) == 0;
}

// Only "nothing there" errors mean not found; anything else (an invalid
// name, a drive that is not ready, a denied folder) is a failed search.
FileSearchOutcome OutcomeOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
      return FileSearchOutcome::kNotFound;
    default:
      return FileSearchOutcome::kFailed;
  }
}

// Characters no Windows file name may hold. Some file systems take '"',
// '<' and '>' as hidden wildcards and some Windows versions do not reject
// them, so the test is made here, the same everywhere.
bool HoldsForbiddenCharacter(const std::wstring& pattern) {
  for (const wchar_t c : pattern) {
    if (c < 32 || c == L'"' || c == L'<' || c == L'>' || c == L'|') return true;
  }
  return false;
}

}  // namespace

FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern) {
  if (HoldsForbiddenCharacter(pattern)) return FileSearchOutcome::kFailed;
  WIN32_FIND_DATAW found{};
  OwnedFind search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, 0));
  if (!search.Valid()) return OutcomeOfError(GetLastError());
  do {
    if (IsOrdinaryFile(found)) return FileSearchOutcome::kFound;
  } while (FindNextFileW(search.Get(), &found));
  return OutcomeOfError(GetLastError());
}

}  // namespace platform
