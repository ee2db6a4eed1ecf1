/*
 * Hashes a byte stream by collecting it in a 64-byte buffer and handing each full buffer to the
 * block function given at construction. Update may be called many times with pieces of any size;
 * Finish then pads, appends the length and returns the state.
 */
#include "crypto/sha1_stream.h"

#include <algorithm>

#include "crypto/primitives.h"
#include "environment/secret_wipe.h"

namespace unzip::crypto {

Sha1Block Sha1BlockFromBytes(const uint8_t* bytes) {
  Sha1Block block;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const uint8_t* p = bytes + 4 * i;
    block[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  return block;
}

// The blocks already taken count towards the final length: resuming after one pad starts
// total_bytes_ at 64.
Sha1Stream::Sha1Stream(Sha1CompressFunction compress, const Sha1State& state, uint64_t blocks_done)
    : compress_(compress), state_(state), total_bytes_(blocks_done * kBlockBytes) {}

Sha1Stream::~Sha1Stream() {
  WipeSecret(state_.data(), sizeof(state_));
  WipeSecret(words_.data(), sizeof(words_));
  WipeSecret(buffer_, sizeof(buffer_));
}

void Sha1Stream::CompressBuffer() {
  words_ = Sha1BlockFromBytes(buffer_);
  compress_({&state_, 1}, {&words_, 1});
  buffered_ = 0;
}

void Sha1Stream::Update(std::span<const uint8_t> data) {
  total_bytes_ += data.size();
  while (!data.empty()) {
    // buffered_ stays below 64 between calls, so n is at least 1 and the loop advances.
    const std::size_t n = std::min(data.size(), kBlockBytes - buffered_);
    std::copy_n(data.begin(), n, buffer_ + buffered_);
    buffered_ += n;
    data = data.subspan(n);
    if (buffered_ == kBlockBytes) CompressBuffer();
  }
}

Sha1State Sha1Stream::Finish() {
  const uint64_t bits = total_bytes_ * 8;
  buffer_[buffered_++] = 0x80;
  // With 55 bytes buffered the marker makes 56 and the length still fits; with 56 it makes 57, and
  // the length moves to an extra block.
  if (buffered_ > kBlockBytes - 8) {  // no room left for the length
    std::fill(buffer_ + buffered_, buffer_ + kBlockBytes, uint8_t{0});
    CompressBuffer();
  }
  std::fill(buffer_ + buffered_, buffer_ + kBlockBytes - 8, uint8_t{0});
  for (int i = 0; i < 8; ++i) {
    buffer_[kBlockBytes - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  CompressBuffer();
  return state_;
}

}  // namespace unzip::crypto
