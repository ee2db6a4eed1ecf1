#pragma once
// SHA-1 over bytes of any length, on the block function, for the parts of
// PBKDF2 that are not one block: a long password, the salt. It may resume
// from a state that has already taken whole blocks (an HMAC pad).
#include <cstddef>
#include <cstdint>
#include <span>

#include "crypto/sha1_compress.h"

namespace unzip::crypto {

class Sha1Stream {
 public:
  static constexpr std::size_t kBlockBytes = 64;

  Sha1Stream(Sha1CompressFunction compress, const Sha1State& state = kSha1Initial,
             uint64_t blocks_done = 0);
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;
  ~Sha1Stream();

  void Update(std::span<const uint8_t> data);
  // Pads and ends; the stream takes no more data afterwards.
  Sha1State Finish();

 private:
  void CompressBuffer();

  Sha1CompressFunction compress_;
  Sha1State state_;
  Sha1Block words_{};
  uint8_t buffer_[kBlockBytes] = {};
  std::size_t buffered_ = 0;
  uint64_t total_bytes_;
};

// Sixteen big-endian words from 64 bytes.
Sha1Block Sha1BlockFromBytes(const uint8_t* bytes);

}  // namespace unzip::crypto
