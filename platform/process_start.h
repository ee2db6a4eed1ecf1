#pragma once
#include <string>

namespace platform {

// Starts the executable at `path` (a full path, never parsed as a command
// line) with no arguments, its main window maximised and activated, and
// does not wait for it. Throws nimbal::Failure when it cannot be started.
void StartMaximized(const std::wstring& path);

}  // namespace platform
