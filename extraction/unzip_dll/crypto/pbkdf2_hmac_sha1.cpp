// PBKDF2-HMAC-SHA1 of our own: the HMAC pad states are computed once per
// derivation, so each round is exactly two block compressions, where the
// system libraries set up a whole HMAC per round (about twice the cost).
// The output blocks are independent chains, derived side by side.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/primitives.h"
#include "crypto/primitives_internal.h"
#include "crypto/sha1_compress.h"
#include "crypto/sha1_stream.h"
#include "environment/secret_wipe.h"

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
  // Per output block: a digest followed by its padding, the whole message
  // of a round's hash; the hash being made; the sum of the rounds so far.
  std::array<Sha1Block, kMaxSha1Lanes> round_blocks{};
  std::array<Sha1State, kMaxSha1Lanes> digests{};
  std::array<Sha1State, kMaxSha1Lanes> sums{};
  uint8_t key[Sha1Stream::kBlockBytes] = {};
  uint8_t pad[Sha1Stream::kBlockBytes] = {};

  Pbkdf2State() = default;
  Pbkdf2State(const Pbkdf2State&) = delete;
  Pbkdf2State& operator=(const Pbkdf2State&) = delete;
  ~Pbkdf2State() { WipeSecret(this, sizeof(*this)); }
};

// The block functions leave words of their rounds on the stack, below the
// frames that are gone once we return: overwrite that area.
[[gnu::noinline]] void WipeStackBelow() {
  uint8_t area[4096];
  WipeSecret(area, sizeof(area));
}

void DigestToBytes(const Sha1State& digest, uint8_t* out, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<uint8_t>(digest[i / 4] >> (24 - 8 * (i % 4)));
  }
}

Sha1State PadState(uint8_t byte, Sha1CompressFunction compress, Pbkdf2State& s) {
  for (std::size_t i = 0; i < sizeof(s.pad); ++i) s.pad[i] = s.key[i] ^ byte;
  s.round_blocks[0] = Sha1BlockFromBytes(s.pad);
  Sha1State state = kSha1Initial;
  compress({&state, 1}, {&s.round_blocks[0], 1});
  return state;
}

void PreparePads(std::span<const uint8_t> password, Sha1CompressFunction compress, Pbkdf2State& s) {
  if (password.size() > sizeof(s.key)) {  // a long key is hashed first
    Sha1Stream hashed(compress);
    hashed.Update(password);
    s.digests[0] = hashed.Finish();
    DigestToBytes(s.digests[0], s.key, kDigestBytes);
  } else if (!password.empty()) {
    std::memcpy(s.key, password.data(), password.size());
  }
  s.inner_pad = PadState(0x36, compress, s);
  s.outer_pad = PadState(0x5c, compress, s);
}

// The first round of output block `number`: the HMAC of the salt and the
// number. Leaves it in round_blocks[lane] with its padding, and in sums.
void FirstRound(std::span<const uint8_t> salt, uint32_t number, std::size_t lane,
                Sha1CompressFunction compress, Pbkdf2State& s) {
  {
    Sha1Stream inner(compress, s.inner_pad, 1);
    inner.Update(salt);
    const uint8_t big_endian[4] = {static_cast<uint8_t>(number >> 24),
                                   static_cast<uint8_t>(number >> 16),
                                   static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
    inner.Update(big_endian);
    s.digests[lane] = inner.Finish();
  }
  Sha1Block& block = s.round_blocks[lane];
  block.fill(0);
  std::copy_n(s.digests[lane].begin(), kDigestWords, block.begin());
  block[kDigestWords] = 0x80000000;
  block[15] = kPadAndDigestBits;
  s.digests[lane] = s.outer_pad;
  compress({&s.digests[lane], 1}, {&block, 1});
  std::copy_n(s.digests[lane].begin(), kDigestWords, block.begin());
  s.sums[lane] = s.digests[lane];
}

// Hashes each lane's round block with one pad state and puts the result
// back in the block, padding untouched.
void HashLanes(const Sha1State& pad, std::size_t lanes, Sha1CompressFunction compress,
               Pbkdf2State& s) {
  for (std::size_t lane = 0; lane < lanes; ++lane) s.digests[lane] = pad;
  compress({s.digests.data(), lanes}, {s.round_blocks.data(), lanes});
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    std::copy_n(s.digests[lane].begin(), kDigestWords, s.round_blocks[lane].begin());
  }
}

// Output blocks first_number.. in `lanes` lanes, each the sum of
// `iterations` chained HMACs.
void DeriveBlocks(std::span<const uint8_t> salt, uint32_t first_number, std::size_t lanes,
                  uint32_t iterations, Sha1CompressFunction compress, Pbkdf2State& s) {
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    FirstRound(salt, first_number + static_cast<uint32_t>(lane), lane, compress, s);
  }
  for (uint32_t round = 1; round < iterations; ++round) {
    HashLanes(s.inner_pad, lanes, compress, s);
    HashLanes(s.outer_pad, lanes, compress, s);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      for (std::size_t i = 0; i < kDigestWords; ++i) s.sums[lane][i] ^= s.round_blocks[lane][i];
    }
  }
}

}  // namespace

Status Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                      uint32_t iterations, std::span<uint8_t> out) {
  if (iterations == 0 || out.size() / kDigestBytes >= UINT32_MAX - kMaxSha1Lanes) {
    return CryptoFailure("PBKDF2");
  }
  const Sha1CompressFunction compress = Sha1Compressor();
  {
    Pbkdf2State s;
    PreparePads(password, compress, s);
    const std::size_t blocks = (out.size() + kDigestBytes - 1) / kDigestBytes;
    for (std::size_t first = 0; first < blocks; first += kMaxSha1Lanes) {
      const std::size_t lanes = std::min(kMaxSha1Lanes, blocks - first);
      DeriveBlocks(salt, static_cast<uint32_t>(first + 1), lanes, iterations, compress, s);
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        const std::size_t at = (first + lane) * kDigestBytes;
        DigestToBytes(s.sums[lane], out.data() + at, std::min(kDigestBytes, out.size() - at));
      }
    }
  }
  WipeStackBelow();
  return Status::Ok();
}

}  // namespace unzip::crypto
