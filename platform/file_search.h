#pragma once
// Search for ordinary files by name or wildcard pattern ('*', '?').
#include <string>

namespace platform {

enum class FileSearchOutcome {
  kFound,     // at least one ordinary file matches
  kNotFound,  // nothing matches, or the folder in the path does not exist
  kFailed,    // the name is invalid, or the device cannot be read
};

// Folders, hidden files and system files do not count; read-only and
// archive-flagged ones do.
FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern);

}  // namespace platform
