#pragma once
// The engine's side of the front-end path (unzip32_front_end.h): a stop
// request that staging loops look at between pieces, a count of the bytes
// they handled, and the front end's wishes. Process-wide, read from any
// thread.
#include <cstdint>
#include <string_view>

#include "support/error.h"
#include "unzip32_front_end.h"

namespace unzip::front_end {

void Bind(const UnzipFrontEndHooks* hooks);  // null: none
void RequestStop();                          // async-signal-safe
bool StopRequested();
// kAborted when a stop was asked for.
Status CheckStop();

void CountProcessed(uint64_t bytes);
uint64_t Processed();

// Large entries go in pieces rather than whole, so that the count moves.
bool FollowsProgress();
// The front end's failure callback, null when none is bound.
UnzipPrintCallback FailureCallback();
// Hands a failure line to the front end's own callback; false when it has
// none.
bool ReportFailure(std::string_view caller_text);

}  // namespace unzip::front_end
