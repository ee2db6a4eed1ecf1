#pragma once
// SHA-256 for comparing extracted data with the corpus manifest.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace unzip::testing {

class Sha256 {
 public:
  void Update(std::span<const uint8_t> bytes);
  std::string HexDigest();  // finishes the hash

 private:
  void Block(const uint8_t* block);

  // Plain arrays: the tests run unoptimised, where std::array costs calls.
  uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> pending_{};
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace unzip::testing
