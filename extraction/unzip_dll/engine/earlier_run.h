#pragma once
// A run killed in this destination is finished by the next one before it
// plans anything; the person is told which way it went.
#include <string>

#include "engine/journal.h"

namespace unzip {

// The line to show once the journal a killed run left was acted on, in
// `phase`: rolled back (before its commit point) or completed (after it).
std::string EarlierRunNotice(JournalPhase phase);

}  // namespace unzip
