#pragma once
// Reading a text the library hands over in one of its buffers: the
// installer's callbacks and the command-line tool both read them so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nimbal {

// Bytes of a library buffer from index 0 up to the first zero byte, `count`
// bytes or the end of the buffer (`buffer_size` bytes), whichever comes
// first. Nothing outside the buffer is read.
inline std::string_view LibraryBufferText(const char* text, int32_t count, int32_t buffer_size) {
  if (text == nullptr || count <= 0) return std::string_view();
  const int32_t limit = std::min(count, buffer_size);
  int32_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return std::string_view(text, static_cast<size_t>(length));
}

}  // namespace nimbal
