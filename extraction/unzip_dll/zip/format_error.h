#pragma once
// French messages for damaged archives, in one voice.
#include <string>

#include "support/error.h"

namespace unzip {

inline Error Damaged(const std::string& what) {
  return Error{ErrorKind::kFormat, "Archive endommagée : " + what};
}

inline Error DamagedEntry(const std::string& entry, const std::string& what) {
  return Error{ErrorKind::kFormat, "Archive endommagée : " + what + " (" + entry + ")"};
}

}  // namespace unzip
