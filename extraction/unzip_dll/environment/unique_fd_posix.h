#pragma once
// Owners of the POSIX handles the library holds: file descriptors and
// open folders.
#include <dirent.h>
#include <unistd.h>

#include "support/unique_resource.h"

namespace unzip {

struct FdTraits {
  using Value = int;
  static constexpr int Invalid() noexcept { return -1; }
  static bool Valid(int fd) noexcept { return fd >= 0; }
  // Never retried on EINTR: Linux has released the descriptor by then.
  static bool Close(int fd) noexcept { return ::close(fd) == 0; }
};
using UniqueFd = UniqueResource<FdTraits>;

struct DirTraits {
  using Value = DIR*;
  static constexpr DIR* Invalid() noexcept { return nullptr; }
  static bool Valid(DIR* dir) noexcept { return dir != nullptr; }
  static bool Close(DIR* dir) noexcept { return ::closedir(dir) == 0; }
};
using UniqueDir = UniqueResource<DirTraits>;

}  // namespace unzip
