#pragma once
// The library's front-end path (unzip32_front_end.h) as the tool uses it:
// Ctrl-C reaches the library from the interrupt handler, failures go to
// standard error, and a thread redraws the progress line from the bytes
// the library has handled. A library without that path still works, with
// Ctrl-C heard between entries and progress by entries.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "console.h"
#include "extraction/unzip_library.h"
#include "session.h"

namespace nimbal_unzip {

class FrontEndLink {
 public:
  FrontEndLink(nimbal::UnzipLibrary& library, Console& console, Session& session,
               bool follow_progress);
  ~FrontEndLink();  // stops the ticking and unbinds
  FrontEndLink(const FrontEndLink&) = delete;
  FrontEndLink& operator=(const FrontEndLink&) = delete;

  // Redraws the progress line a few times a second until the destructor.
  void StartTicking();

 private:
  void Tick();

  Console& console_;
  Session& session_;
  UzpFrontEndBindEntry bind_ = nullptr;
  UzpFrontEndProcessedEntry processed_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread ticker_;
};

}  // namespace nimbal_unzip
