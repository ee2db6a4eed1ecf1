#pragma once
// The cryptographic primitives: the AES block cipher and HMAC-SHA1 come from
// the system (libcrypto on Linux, CNG on Windows), so nothing extra ships.
// PBKDF2-HMAC-SHA1 is ours, on our SHA-1 block function: per ZIP entry it
// is the cost that counts, and the systems' versions pay a whole HMAC setup
// per round. Everything above these (the ZIP ciphers, CTR mode) is portable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "support/error.h"

namespace unzip::crypto {

// AES in the encrypt direction only: CTR mode never needs the inverse.
class AesEncryptor {
 public:
  static constexpr std::size_t kBlockSize = 16;
  // Most bytes one EncryptBlocks call takes.
  static constexpr std::size_t kMaxBatch = std::size_t{1} << 20;

  // The key is 16, 24 or 32 bytes (AES-128/192/256); the object keeps
  // its own schedule, so the caller may wipe `key` afterwards.
  static Result<AesEncryptor> Create(std::span<const uint8_t> key);

  // Encrypts each 16-byte block independently (ECB), in place. The size
  // must be a multiple of kBlockSize, at most kMaxBatch; pass many blocks
  // per call.
  Status EncryptBlocks(std::span<uint8_t> blocks);

 private:
  // Defined by each platform; the deleter keeps moves and destruction here.
  struct Impl;
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };
  using ImplPtr = std::unique_ptr<Impl, ImplDeleter>;
  explicit AesEncryptor(ImplPtr impl) : impl_(std::move(impl)) {}
  ImplPtr impl_;
};

// Incremental HMAC-SHA1.
class HmacSha1 {
 public:
  static constexpr std::size_t kDigestSize = 20;
  using Digest = std::array<uint8_t, kDigestSize>;

  static Result<HmacSha1> Create(std::span<const uint8_t> key);

  Status Update(std::span<const uint8_t> data);
  // Ends the computation; the object takes no more data afterwards.
  Result<Digest> Finish();

 private:
  // Defined by each platform; the deleter keeps moves and destruction here.
  struct Impl;
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };
  using ImplPtr = std::unique_ptr<Impl, ImplDeleter>;
  explicit HmacSha1(ImplPtr impl) : impl_(std::move(impl)) {}
  ImplPtr impl_;
};

// Fills `out` (any length) with PBKDF2-HMAC-SHA1 of password and salt.
Status Pbkdf2HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                      uint32_t iterations, std::span<uint8_t> out);

}  // namespace unzip::crypto
