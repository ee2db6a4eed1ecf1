/*
 * Holds the process-wide run record, built on the first RunState call.
 */
#include "extraction/extraction_run_state.h"

namespace nimbal {

ExtractionRunState& RunState() {
  static ExtractionRunState state;
  return state;
}

}  // namespace nimbal
