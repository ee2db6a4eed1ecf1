// PBKDF2-HMAC-SHA1 of our own: the HMAC pad states are computed once per
// derivation, so each round is exactly two block compressions, where the
// system libraries set up a whole HMAC per round (about twice the cost).
#include <algorithm>
#include <climits>
#include <cstring>

#include "primitives.h"
#include "primitives_internal.h"
#include "sha1_compress.h"
#include "sha1_stream.h"

namespace unzip::crypto {
namespace {

constexpr std::size_t kDigestBytes = 20;
constexpr std::size_t kDigestWords = 5;
// Bits hashed when one digest follows a pad block.
constexpr uint32_t kPadAndDigestBits = (64 + kDigestBytes) * 8;

// The derivation's secrets, wiped when it ends.
struct Pbkdf2State {
  Sha1State inner_pad{};
  Sha1State outer_pad{};
  // A digest followed by its padding: the whole message of a round's hash.
  Sha1Block round_block{};
  Sha1State digest{};
  Sha1State sum{};
  uint8_t key[Sha1Stream::kBlockBytes] = {};
  uint8_t pad[Sha1Stream::kBlockBytes] = {};

  Pbkdf2State() = default;
  Pbkdf2State(const Pbkdf2State&) = delete;
  Pbkdf2State& operator=(const Pbkdf2State&) = delete;
  ~Pbkdf2State() { SecureZero(this, sizeof(*this)); }
};

// The compression functions leave words of the rounds on the stack; the
// callers' frames are gone by the time we return, so overwrite that area.
[[gnu::noinline]] void WipeStackBelow() {
  uint8_t area[2048];
  SecureZero(area, sizeof(area));
}

void PreparePads(std::span<const uint8_t> password, Sha1CompressFunction compress, Pbkdf2State& s) {
  if (password.size() > sizeof(s.key)) {  // a long key is hashed first
    Sha1Stream hashed(compress);
    hashed.Update(password);
    const Sha1State words = hashed.Finish();
    for (std::size_t i = 0; i < kDigestBytes; ++i) {
      s.key[i] = static_cast<uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
    }
  } else if (!password.empty()) {
    std::memcpy(s.key, password.data(), password.size());
  }
  for (std::size_t i = 0; i < sizeof(s.pad); ++i) s.pad[i] = s.key[i] ^ 0x36;
  s.inner_pad = kSha1Initial;
  s.round_block = Sha1BlockFromBytes(s.pad);
  compress(s.inner_pad, s.round_block);
  for (std::size_t i = 0; i < sizeof(s.pad); ++i) s.pad[i] = s.key[i] ^ 0x5c;
  s.outer_pad = kSha1Initial;
  s.round_block = Sha1BlockFromBytes(s.pad);
  compress(s.outer_pad, s.round_block);
}

// s.round_block holds a digest with its padding; replaces the digest with
// the HMAC of it, read from the outer hash of the inner one.
void HashRoundBlock(Sha1CompressFunction compress, Pbkdf2State& s) {
  s.digest = s.inner_pad;
  compress(s.digest, s.round_block);
  std::copy_n(s.digest.begin(), kDigestWords, s.round_block.begin());
  s.digest = s.outer_pad;
  compress(s.digest, s.round_block);
  std::copy_n(s.digest.begin(), kDigestWords, s.round_block.begin());
}

// One output block: the sum of `iterations` chained HMACs, the first over
// the salt and the block's number.
void DeriveBlock(std::span<const uint8_t> salt, uint32_t number, uint32_t iterations,
                 Sha1CompressFunction compress, Pbkdf2State& s) {
  {
    Sha1Stream inner(compress, s.inner_pad, 1);
    inner.Update(salt);
    const uint8_t big_endian[4] = {static_cast<uint8_t>(number >> 24),
                                   static_cast<uint8_t>(number >> 16),
                                   static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
    inner.Update(big_endian);
    s.digest = inner.Finish();
  }
  s.round_block.fill(0);
  std::copy_n(s.digest.begin(), kDigestWords, s.round_block.begin());
  s.round_block[kDigestWords] = 0x80000000;
  s.round_block[15] = kPadAndDigestBits;
  s.digest = s.outer_pad;
  compress(s.digest, s.round_block);
  std::copy_n(s.digest.begin(), kDigestWords, s.round_block.begin());
  s.sum = s.digest;
  for (uint32_t round = 1; round < iterations; ++round) {
    HashRoundBlock(compress, s);
    for (std::size_t i = 0; i < kDigestWords; ++i) s.sum[i] ^= s.round_block[i];
  }
}

}  // namespace

Status Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                      uint32_t iterations, std::span<uint8_t> out) {
  if (iterations == 0 || out.size() / kDigestBytes >= UINT32_MAX) {
    return CryptoFailure("PBKDF2");
  }
  const Sha1CompressFunction compress = Sha1Compressor();
  {
    Pbkdf2State s;
    PreparePads(password, compress, s);
    uint32_t number = 1;
    for (std::size_t at = 0; at < out.size(); at += kDigestBytes, ++number) {
      DeriveBlock(salt, number, iterations, compress, s);
      const std::size_t n = std::min(kDigestBytes, out.size() - at);
      for (std::size_t i = 0; i < n; ++i) {
        out[at + i] = static_cast<uint8_t>(s.sum[i / 4] >> (24 - 8 * (i % 4)));
      }
    }
  }
  WipeStackBelow();
  return Status::Ok();
}

}  // namespace unzip::crypto
