#pragma once
// Owners of the Windows handles the library holds: kernel handles (files)
// and the search handles of FindFirstFileW, which FindClose closes.
#include <windows.h>

#include "support/unique_resource.h"

namespace unzip {

struct HandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  // CreateFileW fails with INVALID_HANDLE_VALUE, most other calls with null.
  static bool Valid(HANDLE handle) noexcept {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static bool Close(HANDLE handle) noexcept { return CloseHandle(handle) != 0; }
};
using UniqueHandle = UniqueResource<HandleTraits>;

struct FindHandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Valid(HANDLE find) noexcept { return find != INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE find) noexcept { return FindClose(find) != 0; }
};
using UniqueFindHandle = UniqueResource<FindHandleTraits>;

}  // namespace unzip
