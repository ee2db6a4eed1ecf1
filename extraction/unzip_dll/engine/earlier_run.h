#pragma once
// A run killed in this destination is finished by the next one before it
// plans anything; the person is told which way it went.
#include <optional>
#include <string>

#include "file_system.h"

namespace unzip {

// The line to show once the journal left in `root` has been acted on:
// rolled back (killed before its commit point) or completed (after it).
// Nothing when there is no journal, or one that recovery will refuse.
std::optional<std::string> EarlierRunNotice(FileSystem& fs, const std::string& root);

}  // namespace unzip
