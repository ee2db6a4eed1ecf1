#pragma once
// The callbacks' failure handling: a failing statement is skipped and the
// procedure goes on with the next. Nothing is passed to the library.
#include <utility>

namespace nimbal {

template <typename Statement>
void Absorb(Statement&& statement) noexcept {
  try {
    std::forward<Statement>(statement)();
  } catch (...) {
  }
}

}  // namespace nimbal
