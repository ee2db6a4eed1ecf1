#pragma once
// OS error codes in words. Each platform has one table (errno values on
// POSIX, Win32 codes on Windows), read for the destination and for the
// archive alike, so that no bare number reaches a person: a code outside
// the table still gets a sentence naming the operation and the path.
#include <span>
#include <string>
#include <string_view>

#include "environment/file_errors.h"
#include "support/error.h"

namespace unzip {

struct OsErrorWords {
  long code;
  ErrorKind kind;
  const char* words;  // what the person reads before " : PATH"
  // Why the archive could not be read, after "... PATH : "; null where the
  // number says as much.
  const char* archive_reason = nullptr;
  // The class of failure (file_errors.h) this row is the code for, if any.
  FileFault fault = FileFault::kOther;
};

// This platform's table.
std::span<const OsErrorWords> OsErrorTable();
// This platform's code for a class of failure; 0 for kOther.
long OsCodeOf(FileFault fault);

// The error for `code`, met while doing `operation` (a noun phrase such as
// "l'accès au fichier") on `path`.
Error OsFileError(long code, const std::string& path,
                  std::string_view operation = "l'accès au fichier");

// The archive at `path` could not be read: `what` ("Impossible d'ouvrir
// l'archive"), the path, and `reason`. Always kArchiveMissing.
Error ArchiveError(std::string_view what, const std::string& path, std::string_view reason);
// The same, the reason being `code` in words.
Error OsArchiveError(long code, std::string_view what, const std::string& path);

}  // namespace unzip
