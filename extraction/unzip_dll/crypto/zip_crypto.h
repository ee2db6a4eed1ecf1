#pragma once
// Decryption of encrypted ZIP entries: the traditional PKWARE cipher and
// WinZip AES (AE-1 and AE-2). Both work in place over the entry's data as it
// is read, in pieces of any size. Key material is wiped when an object dies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crypto/primitives.h"
#include "support/error.h"

namespace unzip::crypto {

// The traditional cipher: a 12-byte encryption header precedes the data.
class TraditionalDecryptor {
 public:
  static constexpr std::size_t kHeaderSize = 12;

  // `password` is taken as raw bytes; it is not kept.
  explicit TraditionalDecryptor(std::string_view password);
  TraditionalDecryptor(const TraditionalDecryptor&) = delete;
  TraditionalDecryptor& operator=(const TraditionalDecryptor&) = delete;
  ~TraditionalDecryptor();

  // Decrypts the encryption header (which advances the cipher) and compares
  // its last byte with `check_byte`: the high byte of the CRC-32, or of the
  // DOS time when the entry uses a data descriptor (flag bit 3). A wrong
  // password passes this test with odds of 1 in 256, so the caller still
  // verifies the CRC-32 at the end.
  bool CheckHeader(std::span<const uint8_t, kHeaderSize> header, uint8_t check_byte);

  // Decrypts the entry's data that follows the header, in place.
  void Decrypt(std::span<uint8_t> data);

 private:
  void UpdateKeys(uint8_t plain);
  uint8_t KeystreamByte() const;

  std::array<uint32_t, 3> keys_;
};

// WinZip AES. The entry's data is: salt, 2-byte password verifier,
// ciphertext, 10-byte authentication code.
class WinZipAesDecryptor {
 public:
  static constexpr std::size_t kVerifierSize = 2;
  static constexpr std::size_t kAuthCodeSize = 10;

  // Salt length for a strength of the AES extra field (1, 2 or 3 for
  // 128, 192 or 256-bit keys); 0 for any other value.
  static constexpr std::size_t SaltSize(uint8_t strength) {
    return strength >= 1 && strength <= 3 ? 4u + 4u * strength : 0u;
  }

  // Derives the keys from the password and checks the verifier:
  // kPassword when it does not match, kUnsupported for an unknown
  // strength, kFormat when the salt has the wrong length.
  static Result<WinZipAesDecryptor> Create(std::string_view password, uint8_t strength,
                                           std::span<const uint8_t> salt,
                                           std::span<const uint8_t, kVerifierSize> verifier);

  WinZipAesDecryptor(WinZipAesDecryptor&&) noexcept;
  WinZipAesDecryptor& operator=(WinZipAesDecryptor&&) noexcept;
  ~WinZipAesDecryptor();

  // Authenticates then decrypts the next piece of ciphertext, in place.
  // Pieces may have any size.
  Status Decrypt(std::span<uint8_t> data);

  // Compares the authentication code stored after the ciphertext with the
  // one computed over all the ciphertext given to Decrypt. Call once, at
  // the end; false when they differ (damaged or tampered data).
  bool Authenticate(std::span<const uint8_t, kAuthCodeSize> code);

 private:
  WinZipAesDecryptor(AesEncryptor aes, HmacSha1 hmac);

  AesEncryptor aes_;
  HmacSha1 hmac_;
  uint64_t counter_ = 0;                 // last block number used
  std::array<uint8_t, 16> keystream_{};  // of the current block
  std::size_t keystream_used_ = 16;      // bytes of it consumed
};

}  // namespace unzip::crypto
