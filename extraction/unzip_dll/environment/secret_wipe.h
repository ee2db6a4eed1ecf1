#pragma once
// Clearing memory that held a secret (a password, derived keys), through
// the system's own call, which the compiler may not drop as a dead store.
#include <cstddef>
#include <string>

namespace unzip {

void WipeSecret(void* data, std::size_t size) noexcept;

// Clears every character the string's storage holds, its spare capacity
// included (what a shorter value, a trim or a move left there), then
// empties it. The storage is kept: nothing is given back uncleared.
template <typename Char>
void WipeSecret(std::basic_string<Char>& text) noexcept {
  text.resize(text.capacity());  // within capacity: no allocation
  WipeSecret(text.data(), text.size() * sizeof(Char));
  text.clear();
}

// Clears the storage beyond the string's value, keeping the value.
template <typename Char>
void WipeSpareCapacity(std::basic_string<Char>& text) noexcept {
  const std::size_t size = text.size();
  text.resize(text.capacity());
  WipeSecret(text.data() + size, (text.size() - size) * sizeof(Char));
  text.resize(size);
}

// Wipes a secret held in a named string when the scope ends. The string is
// never moved from: a moved short string leaves its characters behind.
template <typename Char>
class WipeAtExit {
 public:
  explicit WipeAtExit(std::basic_string<Char>& secret) noexcept : secret_(secret) {}
  WipeAtExit(const WipeAtExit&) = delete;
  WipeAtExit& operator=(const WipeAtExit&) = delete;
  ~WipeAtExit() { WipeSecret(secret_); }

 private:
  std::basic_string<Char>& secret_;
};

}  // namespace unzip
