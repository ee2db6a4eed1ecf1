/*
 * Finds the folder of the running program by asking Windows for the executable's full path and
 * cutting off the file name.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/executable_folder.h"
#include "platform/failure.h"

namespace platform {

std::wstring ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) {
      throw nimbal::Failure(nimbal::kPlatformFailure, "ExecutableFolder",
                            "GetModuleFileNameW failed, error " + std::to_string(GetLastError()));
    }
    // A truncated path reports a length equal to size, so only a smaller length proves it whole;
    // otherwise the buffer doubles, 260 to 520, and the call is repeated.
    if (length < size) {
      std::wstring path(buffer.data(), length);
      const size_t separator = path.find_last_of(L"\\/");
      if (separator == std::wstring::npos) return path;
      // "C:\" keeps its separator: "C:" alone names the drive's current folder.
      const bool drive_root = separator == 2 && path[1] == L':';
      path.resize(drive_root ? separator + 1 : separator);
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
