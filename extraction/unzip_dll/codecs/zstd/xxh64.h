#pragma once
// XXH64 with seed 0, fed in pieces: Zstandard's content checksum keeps its
// low 32 bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace unzip::codecs::zstd {

class Xxh64 {
 public:
  Xxh64() { Reset(); }
  void Reset();
  void Update(std::span<const uint8_t> bytes);
  uint64_t Digest() const;

 private:
  static constexpr size_t kStripe = 32;

  void ConsumeStripe(const uint8_t* stripe);

  std::array<uint64_t, 4> lanes_{};
  std::array<uint8_t, kStripe> partial_{};
  size_t partial_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace unzip::codecs::zstd
