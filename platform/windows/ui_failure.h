#pragma once
// Win32 errors become nimbal::Failure here, once, with what they concern.
#include <windows.h>

#include <string>

#include "platform/failure.h"

namespace platform {

// A failure for `error` (a GetLastError() value) raised by `source`.
// A missing file or folder keeps the run's "file not found" number.
nimbal::Failure WindowsFailure(const char* source, DWORD error, const std::wstring& subject = {});

// The same for the calling thread's last error.
nimbal::Failure LastErrorFailure(const char* source, const std::wstring& subject = {});

}  // namespace platform
