#pragma once
// SHA-256 for comparing extracted data with the corpus manifest, as hex.
#include <cstdint>
#include <span>
#include <string>

#include "codecs/xz/sha256.h"

namespace unzip::testing {

class Sha256 {
 public:
  void Update(std::span<const uint8_t> bytes) { hash_.Update(bytes); }
  std::string HexDigest();  // finishes the hash

 private:
  codecs::Sha256 hash_;
};

}  // namespace unzip::testing
