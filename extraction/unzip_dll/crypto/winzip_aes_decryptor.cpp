/*
 * Decrypts WinZip AES entries, which use AES in counter mode with an HMAC-SHA1 over the
 * ciphertext. Create derives the keys and the password verifier with PBKDF2 and refuses a wrong
 * password before any data is read. Decrypt may then be called with pieces of any size, in file
 * order, as the counter, the unused keystream and the HMAC carry over from call to call.
 * Authenticate comes last and compares the finished code.
 */
#include <algorithm>
#include <vector>

#include "crypto/zip_crypto.h"
#include "environment/secret_wipe.h"

namespace unzip::crypto {
namespace {

constexpr uint32_t kIterations = 1000;
constexpr std::size_t kBlock = AesEncryptor::kBlockSize;
// Keystream made per primitive call: 256 blocks.
constexpr std::size_t kBatchBlocks = 256;

// Derived bytes, wiped when they go out of scope.
class SecretBytes {
 public:
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  // No copies, so the destructor wipes the one buffer that holds the keys.
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { WipeSecret(bytes_.data(), bytes_.size()); }
  std::span<uint8_t> span() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The counter is a 128-bit little-endian number; the high half stays zero
// for any entry shorter than 2^68 bytes.
void WriteCounter(uint64_t counter, uint8_t* block) {
  for (std::size_t i = 0; i < kBlock; ++i) {
    // Lowest byte first: counter 258 is written as 2, 1 and fourteen zeros.
    block[i] = i < 8 ? static_cast<uint8_t>(counter >> (8 * i)) : 0;
  }
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;  // constant time, no early exit
  // diff collects every differing bit and stays zero only if all bytes match.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

Error WrongPassword() { return Error{ErrorKind::kPassword, "mot de passe incorrect"}; }

}  // namespace

WinZipAesDecryptor::WinZipAesDecryptor(AesEncryptor aes, HmacSha1 hmac)
    : aes_(std::move(aes)), hmac_(std::move(hmac)) {}
WinZipAesDecryptor::WinZipAesDecryptor(WinZipAesDecryptor&&) noexcept = default;
WinZipAesDecryptor& WinZipAesDecryptor::operator=(WinZipAesDecryptor&&) noexcept = default;
WinZipAesDecryptor::~WinZipAesDecryptor() { WipeSecret(keystream_.data(), keystream_.size()); }

Result<WinZipAesDecryptor> WinZipAesDecryptor::Create(
    std::string_view password, uint8_t strength, std::span<const uint8_t> salt,
    std::span<const uint8_t, kVerifierSize> verifier) {
  const std::size_t salt_size = SaltSize(strength);
  if (salt_size == 0) {
    return Error{ErrorKind::kUnsupported,
                 "force de chiffrement AES inconnue : " + std::to_string(strength)};
  }
  if (salt.size() != salt_size) {
    return Error{ErrorKind::kFormat, "sel AES de taille incorrecte"};
  }
  // Key, HMAC key, then the verifier.
  const std::size_t key_size = 2 * salt_size;
  // A 16-byte salt means 32-byte keys and 2 * 32 + 2 = 66 derived bytes.
  SecretBytes derived(2 * key_size + kVerifierSize);
  const auto* pass = reinterpret_cast<const uint8_t*>(password.data());
  Status derived_ok = Pbkdf2HmacSha1({pass, password.size()}, salt, kIterations, derived.span());
  if (!derived_ok) return derived_ok.error();
  // Two bytes let about one wrong password in 65536 through, so success here does not replace
  // Authenticate.
  if (!SameBytes(derived.span().subspan(2 * key_size), verifier)) {
    return WrongPassword();
  }
  auto aes = AesEncryptor::Create(derived.span().first(key_size));
  if (!aes) return aes.error();
  auto hmac = HmacSha1::Create(derived.span().subspan(key_size, key_size));
  if (!hmac) return hmac.error();
  return WinZipAesDecryptor(std::move(aes).value(), std::move(hmac).value());
}

Status WinZipAesDecryptor::Decrypt(std::span<uint8_t> data) {
  // The code authenticates the ciphertext, so it is fed before decrypting.
  Status fed = hmac_.Update(data);
  if (!fed) return fed;
  std::array<uint8_t, kBatchBlocks * kBlock> batch;
  while (!data.empty()) {
    // A value below 16 means keystream from an earlier block is still unused; it must go first, or
    // the data and the counter would drift apart.
    if (keystream_used_ < kBlock) {  // finish the block begun last time
      const std::size_t n = std::min(kBlock - keystream_used_, data.size());
      for (std::size_t i = 0; i < n; ++i) {
        data[i] ^= keystream_[keystream_used_ + i];
      }
      keystream_used_ += n;
      data = data.subspan(n);
      continue;
    }
    // 5000 bytes from a block boundary go as 256 blocks, then 56, then a tail of 8; the other 8
    // keystream bytes wait for the next call.
    const std::size_t whole = std::min(data.size() / kBlock, kBatchBlocks);
    if (whole == 0) {  // a tail shorter than a block
      WriteCounter(++counter_, keystream_.data());
      Status made = aes_.EncryptBlocks(keystream_);
      if (!made) return made;
      keystream_used_ = 0;
      // Nothing is decrypted here; the next turn of the loop uses the new block through the branch
      // above.
      continue;
    }
    for (std::size_t b = 0; b < whole; ++b) {
      // The counter goes up before use and is shared with the tail branch, so no value serves
      // twice.
      WriteCounter(++counter_, batch.data() + b * kBlock);
    }
    const std::span<uint8_t> stream(batch.data(), whole * kBlock);
    Status made = aes_.EncryptBlocks(stream);
    if (!made) return made;
    for (std::size_t i = 0; i < stream.size(); ++i) data[i] ^= stream[i];
    data = data.subspan(stream.size());
  }
  return Status::Ok();
}

bool WinZipAesDecryptor::Authenticate(std::span<const uint8_t, kAuthCodeSize> code) {
  // Finish ends the HMAC, so this is called once, after the last Decrypt; an error from it counts
  // as a mismatch.
  auto digest = hmac_.Finish();
  return digest.ok() && SameBytes(std::span(*digest).first(kAuthCodeSize), code);
}

}  // namespace unzip::crypto
