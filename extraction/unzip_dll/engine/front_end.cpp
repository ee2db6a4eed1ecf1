/*
 * Keeps the process-wide atomics through which one thread can watch or stop work done on another.
 * Bind sets them up for a run, working code calls CountProcessed and polls CheckStop, and
 * RequestStop only raises a flag that takes effect at the next poll.
 */
#include "engine/front_end.h"

#include <atomic>
#include <string>

namespace unzip::front_end {
namespace {

// Lock-free, so that a signal handler may store to it.
std::atomic<int32_t> stop_requested{0};
static_assert(std::atomic<int32_t>::is_always_lock_free);
std::atomic<uint64_t> processed{0};
std::atomic<bool> follows_progress{false};
std::atomic<UnzipPrintCallback> failure_callback{nullptr};

}  // namespace

// Also clears the count and the stop flag, so a stop requested before this call is lost. Call it
// before the work starts.
void Bind(const UnzipFrontEndHooks* hooks) {
  follows_progress = hooks != nullptr && hooks->follow_progress != 0;
  failure_callback = hooks != nullptr ? hooks->failure : nullptr;
  processed = 0;
  stop_requested = 0;
}

// Relaxed order is enough because the flag publishes no other data. It stays set until the next
// Bind.
void RequestStop() { stop_requested.store(1, std::memory_order_relaxed); }

bool StopRequested() { return stop_requested.load(std::memory_order_relaxed) != 0; }

Status CheckStop() {
  if (!StopRequested()) return Status::Ok();
  return Error{ErrorKind::kAborted, "Extraction interrompue à la demande."};
}

void CountProcessed(uint64_t bytes) { processed.fetch_add(bytes, std::memory_order_relaxed); }

uint64_t Processed() { return processed.load(std::memory_order_relaxed); }

bool FollowsProgress() { return follows_progress.load(std::memory_order_relaxed); }

UnzipPrintCallback FailureCallback() { return failure_callback.load(); }

bool ReportFailure(std::string_view caller_text) {
  // Loaded once, so that the null test and the call use the same pointer even if Bind runs in
  // between.
  UnzipPrintCallback callback = failure_callback.load();
  if (callback == nullptr) return false;
  std::string text(caller_text);
  callback(text.data(), static_cast<int32_t>(text.size()));
  return true;
}

}  // namespace unzip::front_end
