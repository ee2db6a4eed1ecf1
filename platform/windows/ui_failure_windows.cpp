/*
 * Turns a Win32 error code into a nimbal::Failure. A missing file and a missing path share one
 * number, every other code gets the platform number, and the exact code is kept in the
 * description.
 */
#include "platform/ansi_text.h"
#include "platform/windows/ui_failure.h"

namespace platform {

nimbal::Failure WindowsFailure(const char* source, DWORD error, const std::wstring& subject) {
  // Descriptions are never shown to the user; they help whoever debugs.
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  std::string description = std::string(source) + ": Windows error " + std::to_string(error);
  if (!subject.empty()) description += ": " + ToLibraryText(subject);
  return nimbal::Failure(missing ? nimbal::kFileNotFoundFailure : nimbal::kPlatformFailure, source,
                         description);
}

nimbal::Failure LastErrorFailure(const char* source, const std::wstring& subject) {
  // The error code is read before the description is built, since later calls could change it.
  return WindowsFailure(source, GetLastError(), subject);
}

}  // namespace platform
