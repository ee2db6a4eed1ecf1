/*
 * Reads the link /proc/self/exe into a buffer that grows until the path fits, then cuts off the
 * file name.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/executable_folder.h"
#include "platform/failure.h"

namespace platform {

std::wstring ExecutableFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw nimbal::Failure(nimbal::kPlatformFailure, "ExecutableFolder",
                            std::string("/proc/self/exe: ") + std::strerror(errno));
    }
    // readlink cuts a long path without an error, so a completely filled buffer may hold only part
    // of it and is doubled.
    if (static_cast<size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(length));
      const size_t slash = path.rfind('/');
      // "/opt/app/setup" becomes "/opt/app"; "/setup" keeps its slash and becomes "/".
      path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
      return FromLibraryText(path);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
