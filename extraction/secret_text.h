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

// Holds a secret for one scope and wipes it on the way out.
class SecretText {
 public:
  explicit SecretText(std::wstring text) noexcept : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Wipe(text_); }
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

}  // namespace nimbal
