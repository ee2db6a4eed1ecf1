/*
 * Computes XXH64 over input that arrives in pieces of any size. Update mixes whole 32-byte stripes
 * into four lanes and keeps the remainder, fewer than 32 bytes between calls, in partial_. Digest
 * folds lanes, total length and remainder together without changing the state, so more input may
 * follow it.
 */
#include "codecs/zstd/xxh64.h"

#include <bit>
#include <cstring>

namespace unzip::codecs::zstd {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5u;

// Copied because p may be unaligned; the value takes the host's byte order.
uint64_t Load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

uint64_t Round(uint64_t lane, uint64_t input) {
  return std::rotl(lane + input * kPrime2, 31) * kPrime1;
}

uint64_t MergeLane(uint64_t hash, uint64_t lane) {
  return (hash ^ Round(0, lane)) * kPrime1 + kPrime4;
}

}  // namespace

void Xxh64::Reset() {
  lanes_ = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  partial_size_ = 0;
  total_ = 0;
}

void Xxh64::ConsumeStripe(const uint8_t* stripe) {
  for (size_t i = 0; i < lanes_.size(); ++i) lanes_[i] = Round(lanes_[i], Load64(stripe + 8 * i));
}

void Xxh64::Update(std::span<const uint8_t> bytes) {
  // Keeps a null data() away from memcpy.
  if (bytes.empty()) return;
  total_ += bytes.size();
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  // After 40 bytes, 8 are kept; 30 more then give 24 to complete that stripe and leave 6.
  if (partial_size_ > 0) {
    size_t take = std::min(left, kStripe - partial_size_);
    std::memcpy(partial_.data() + partial_size_, p, take);
    partial_size_ += take;
    p += take;
    left -= take;
    // Going on from here would set partial_size_ to zero and lose the bytes kept.
    if (partial_size_ < kStripe) return;
    ConsumeStripe(partial_.data());
    partial_size_ = 0;
  }
  for (; left >= kStripe; p += kStripe, left -= kStripe) ConsumeStripe(p);
  if (left > 0) std::memcpy(partial_.data(), p, left);
  partial_size_ = left;
}

uint64_t Xxh64::Digest() const {
  uint64_t hash;
  // Below one stripe the lanes have taken in nothing, so they are left out.
  if (total_ >= kStripe) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
           std::rotl(lanes_[3], 18);
    for (uint64_t lane : lanes_) hash = MergeLane(hash, lane);
  } else {
    hash = kPrime5;
  }
  hash += total_;
  const uint8_t* p = partial_.data();
  const uint8_t* end = p + partial_size_;
  // A remainder of 15 bytes is taken as one 8, one 4 and three single bytes.
  for (; end - p >= 8; p += 8) hash = std::rotl(hash ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
  if (end - p >= 4) {
    hash = std::rotl(hash ^ (Load32(p) * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
  }
  for (; p < end; ++p) hash = std::rotl(hash ^ (*p * kPrime5), 11) * kPrime1;
  // Carries the high bits down into the low 32, the half that the content checksum keeps.
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

}  // namespace unzip::codecs::zstd
