#pragma once
// Clears a secret in place in a way the compiler may not drop.
#include <cstddef>
#include <string>

namespace nimbal_unzip {

template <typename Char>
void Wipe(Char* data, std::size_t count) {
  volatile Char* p = data;
  for (std::size_t i = 0; i < count; ++i) p[i] = 0;
}

template <typename Char>
void Wipe(std::basic_string<Char>& text) {
  Wipe(text.data(), text.size());
  text.clear();
}

}  // namespace nimbal_unzip
