#pragma once
// OS error codes in words. Each platform has one table (errno values on
// POSIX, Win32 codes on Windows) so that no bare number reaches a person:
// a code outside the table still gets a sentence naming the operation and
// the path.
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

namespace unzip {

struct OsErrorWords {
  long code;
  ErrorKind kind;
  const char* words;  // what the person reads before " : PATH"
};

// This platform's table.
std::span<const OsErrorWords> OsErrorTable();

// The error for `code`, met while doing `operation` (a noun phrase such as
// "l'accès au fichier") on `path`.
Error OsFileError(long code, const std::string& path,
                  std::string_view operation = "l'accès au fichier");

}  // namespace unzip
