#pragma once
// Every test of the extraction chain starts from the state of a fresh process.
#include "extraction/extraction_run_state.h"

namespace nimbal::testing {

inline void ResetRunState() { RunState() = ExtractionRunState{}; }

}  // namespace nimbal::testing
