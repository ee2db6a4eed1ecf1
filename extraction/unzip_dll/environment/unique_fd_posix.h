#pragma once
// Owners of the POSIX handles the library holds: file descriptors, open
// folders and mapped views.
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>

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

// The whole of what one mmap(2) returned: munmap(2) takes it back.
struct MappedViewTraits {
  using Value = std::span<uint8_t>;
  static constexpr std::span<uint8_t> Invalid() noexcept { return {}; }
  static bool Valid(std::span<uint8_t> view) noexcept { return !view.empty(); }
  static bool Close(std::span<uint8_t> view) noexcept {
    return ::munmap(view.data(), view.size()) == 0;
  }
};
using UniqueMappedView = UniqueResource<MappedViewTraits>;

}  // namespace unzip
