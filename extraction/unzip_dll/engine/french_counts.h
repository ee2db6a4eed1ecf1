#pragma once
// "1 fichier", "0 fichier", "2 fichiers": French takes the singular below 2.
#include <cstdint>
#include <string>
#include <string_view>

namespace unzip {

inline std::string Counted(uint64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count < 2 ? singular : plural);
}

}  // namespace unzip
