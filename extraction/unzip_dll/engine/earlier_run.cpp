#include "engine/earlier_run.h"

namespace unzip {

std::string EarlierRunNotice(JournalPhase phase) {
  // Until every file is renamed in (committed), recovery puts the old ones back.
  if (phase != JournalPhase::kCommitted)
    return "Une extraction interrompue auparavant a été annulée : le dossier est revenu à son "
           "état d'avant.";
  return "Une extraction interrompue auparavant a été menée à son terme.";
}

}  // namespace unzip
