/*
 * Keeps a password in a string whose whole buffer is overwritten with zeros before it is
 * reassigned or freed.
 */
#pragma once
// A password held in memory only, wiped when it goes away.
#include <cstddef>
#include <string>
#include <string_view>

namespace unzip {

inline void WipeBytes(void* data, std::size_t size) {
  // Writes through volatile may not be optimised away, even just before the memory is freed.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) : text_(text) {}
  Secret(const Secret& other) : text_(other.text_) {}
  Secret& operator=(const Secret& other) {
    if (this != &other) {
      // A longer text may move the string to a new buffer and free the old one unwiped.
      Wipe();
      text_ = other.text_;
    }
    return *this;
  }
  ~Secret() { Wipe(); }

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  void Wipe() {
    WipeBytes(text_.data(), text_.capacity());
    text_.clear();
  }

 private:
  std::string text_;
};

}  // namespace unzip
