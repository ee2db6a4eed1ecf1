#pragma once
// Move-only owners for the Win32 handles the installer's window, search and
// process start hold. Valid means neither null nor INVALID_HANDLE_VALUE.
#include <windows.h>

#include <utility>

namespace platform {

template <typename Handle, auto Close>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() { Reset(); }
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Handle Get() const { return handle_; }
  bool Valid() const {
    return handle_ != Handle{} && reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
  }
  void Reset() {
    if (Valid()) Close(handle_);
    handle_ = Handle{};
  }

 private:
  Handle handle_{};
};

using OwnedHandle = Owned<HANDLE, &CloseHandle>;
using OwnedFind = Owned<HANDLE, &FindClose>;
using OwnedFont = Owned<HFONT, &DeleteObject>;
using OwnedWindow = Owned<HWND, &DestroyWindow>;

// The screen's device context for the length of a scope.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace platform
