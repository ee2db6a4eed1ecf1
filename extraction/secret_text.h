#pragma once
// Clears a text that held a secret before its memory is given back.
#include <string>

namespace nimbal {

// Overwrites every character the string's storage holds, then empties it.
inline void Wipe(std::wstring& text) noexcept {
  text.resize(text.capacity());
  volatile wchar_t* characters = text.data();
  for (size_t i = 0; i < text.size(); ++i) characters[i] = L'\0';
  text.clear();
}

// Wipes a secret held in a named string when the scope ends. The string is
// never moved from: a moved short string leaves its characters behind.
class WipeAtExit {
 public:
  explicit WipeAtExit(std::wstring& secret) noexcept : secret_(secret) {}
  WipeAtExit(const WipeAtExit&) = delete;
  WipeAtExit& operator=(const WipeAtExit&) = delete;
  ~WipeAtExit() { Wipe(secret_); }

 private:
  std::wstring& secret_;
};

}  // namespace nimbal
