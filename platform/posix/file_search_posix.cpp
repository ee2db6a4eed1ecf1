// The existence test through glob(3). Only '*' and '?' are wildcards, as in
// a directory search on Windows: '[', ']' and '\' are taken literally.
// Hidden means a name starting with a dot.
#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/ansi_text.h"
#include "platform/file_search.h"

namespace platform {
namespace {

bool HasWildcard(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

std::string EscapedForGlob(const std::string& pattern) {
  std::string escaped;
  for (char character : pattern) {
    if (character == '[' || character == ']' || character == '\\') escaped += '\\';
    escaped += character;
  }
  return escaped;
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// A folder on the way that is missing is "not found"; any other error while
// reading one means the search could not be made.
int OnFolderError(const char*, int error) { return IsMissing(error) ? 0 : 1; }

bool IsOrdinaryFile(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.front() == '.') return false;
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// glob(3) does not tell why a name without wildcards did not match.
FileSearchOutcome WhyLiteralDidNotMatch(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 || IsMissing(errno)) return FileSearchOutcome::kNotFound;
  return FileSearchOutcome::kFailed;
}

}  // namespace

FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern) {
  std::string bytes;
  try {
    bytes = ToLibraryText(pattern);
  } catch (...) {
    return FileSearchOutcome::kFailed;
  }
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return FileSearchOutcome::kFailed;

  glob_t matches{};
  const int result = glob(EscapedForGlob(bytes).c_str(), 0, OnFolderError, &matches);
  FileSearchOutcome outcome = FileSearchOutcome::kNotFound;
  if (result == 0) {
    for (size_t index = 0; index < matches.gl_pathc; ++index) {
      if (IsOrdinaryFile(matches.gl_pathv[index])) {
        outcome = FileSearchOutcome::kFound;
        break;
      }
    }
  } else if (result == GLOB_NOMATCH) {
    if (!HasWildcard(bytes)) outcome = WhyLiteralDidNotMatch(bytes);
  } else {
    outcome = FileSearchOutcome::kFailed;
  }
  globfree(&matches);
  return outcome;
}

}  // namespace platform
