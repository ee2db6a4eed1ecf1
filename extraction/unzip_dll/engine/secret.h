#pragma once
// A password held in memory only, wiped when it goes away.
#include <string>
#include <string_view>

#include "environment/secret_wipe.h"

namespace unzip {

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
  void Wipe() { WipeSecret(text_); }

 private:
  std::string text_;
};

}  // namespace unzip
