#pragma once
// The classes of OS failure the file system seam tells apart, and the
// French message for each: the words of the platform's code for it
// (os_error_words.h), so that an injected fault reads as a real one.
#include <string>

#include "support/error.h"

namespace unzip {

enum class FileFault {
  kDiskFull,
  kAccessDenied,
  kInUse,
  kLink,
  kExists,
  kNotEmpty,
  kNoMemory,
  kOther
};

// `code` is shown for kOther only.
Error FileError(FileFault fault, const std::string& path, long code);

// The user knows a file by its own name, not by the temporary one it had
// while the disk filled up or access was refused.
inline Status NamedAs(Status status, const std::string& internal, const std::string& shown) {
  if (status) return status;
  Error error = status.error();
  if (std::size_t at = error.message.find(internal); at != std::string::npos)
    error.message.replace(at, internal.size(), shown);
  return error;
}

}  // namespace unzip
