#pragma once
// The password given with --password-file.
#include <string>

namespace nimbal_unzip {

// Reads the file's first line into `line` (empty on entry), as bytes in the
// library's encoding, a UTF-8 byte order mark dropped. False when the file
// cannot be read; `line` is then empty. Every buffer the file's bytes pass
// through is wiped, the line's spare capacity among them.
bool ReadPasswordFile(const std::wstring& path, std::string& line);

}  // namespace nimbal_unzip
