#include <windows.h>

#include <vector>

#include "platform/process_start.h"
#include "platform/windows/ui_failure.h"
#include "platform/windows/ui_handles.h"

namespace platform {

void StartMaximized(const std::wstring& path) {
  // The program is named by lpApplicationName, so a folder with spaces in
  // the path can never be read as a shorter program plus arguments. The
  // command line only carries the quoted path, as argv[0] for the program.
  std::wstring quoted = L"\"" + path + L"\"";
  std::vector<wchar_t> command_line(quoted.begin(), quoted.end());
  command_line.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMAXIMIZED;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    throw LastErrorFailure("StartMaximized", path);
  }
  // Not waited for: the handles are only closed.
  OwnedHandle process(started.hProcess);
  OwnedHandle thread(started.hThread);
}

}  // namespace platform
