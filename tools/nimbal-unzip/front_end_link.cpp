/*
 * Connects the unzip library's front-end entries to the console and the session. The constructor
 * looks the entries up and binds the hooks; a null bind_ marks the link as unusable, and
 * StartTicking then does nothing. Otherwise a thread can pass the processed byte count to the
 * session every 200 ms until the destructor stops it.
 */
#include "front_end_link.h"

#include <chrono>

namespace nimbal_unzip {
namespace {

// Often enough to look alive, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kTickEvery{200};

}  // namespace

FrontEndLink::FrontEndLink(nimbal::UnzipLibrary& library, Console& console, Session& session,
                           bool follow_progress)
    : console_(console), session_(session) {
  bind_ = reinterpret_cast<UzpFrontEndBindEntry>(library.FindEntry("UzpFrontEndBind"));
  processed_ =
      reinterpret_cast<UzpFrontEndProcessedEntry>(library.FindEntry("UzpFrontEndProcessed"));
  auto stop = reinterpret_cast<UzpFrontEndStopEntry>(library.FindEntry("UzpFrontEndStop"));
  if (bind_ == nullptr || processed_ == nullptr || stop == nullptr) {
    bind_ = nullptr;
    return;
  }
  UnzipFrontEndHooks hooks{};
  hooks.length = sizeof hooks;
  hooks.follow_progress = follow_progress ? 1 : 0;
  hooks.failure = FailureLinesCallback();
  if (bind_(&hooks) != 0) {
    bind_ = nullptr;
    return;
  }
  console_.SetStopHook(stop);
  // A Ctrl-C before the hook was set has only raised the console's flag.
  if (console_.Interrupted()) stop();
}

FrontEndLink::~FrontEndLink() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the ticker cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the unbinding below, because the ticker still calls into the library.
  if (ticker_.joinable()) ticker_.join();
  console_.SetStopHook(nullptr);
  if (bind_ != nullptr) bind_(nullptr);
}

void FrontEndLink::StartTicking() {
  if (bind_ == nullptr || ticker_.joinable()) return;
  ticker_ = std::thread([this] { Tick(); });
}

void FrontEndLink::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  // False means the 200 ms passed without a stop, so one tick runs; true ends the loop at once.
  while (!wake_.wait_for(lock, kTickEvery, [this] { return stopping_; })) {
    uint64_t bytes = 0;
    if (processed_(&bytes) == 0) session_.Tick(bytes);
  }
}

}  // namespace nimbal_unzip
