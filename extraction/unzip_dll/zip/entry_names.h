#pragma once
// Text encodings of entry names and comments.
#include <string>
#include <string_view>

namespace unzip {

// Code page 437 (the original IBM PC set) to UTF-8. Bytes below 0x80 are
// kept as they are, control characters included, so that name checks see
// them.
std::string Cp437ToUtf8(std::string_view text);

// Well-formed UTF-8 is kept, anything else read as code page 437.
std::string TextToUtf8(std::string_view text);

}  // namespace unzip
