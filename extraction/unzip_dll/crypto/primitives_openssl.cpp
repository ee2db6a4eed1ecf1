/*
 * Implements the same two primitives on OpenSSL's libcrypto. AES uses one cipher context, keyed
 * once in Create and reused by each EncryptBlocks call; HMAC-SHA1 uses a fetched EVP_MAC and a
 * context that Update feeds and Finish closes. The Impl is owned before anything is allocated, so
 * an early return from Create frees whatever was obtained.
 */
#include <openssl/evp.h>
#include <openssl/params.h>

#include "crypto/primitives.h"
#include "crypto/primitives_internal.h"

namespace unzip::crypto {

namespace {

// The default case stands for 32 bytes: Create has already rejected sizes other than 16, 24 and
// 32.
const EVP_CIPHER* EcbCipher(std::size_t key_size) {
  switch (key_size) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    default:
      return EVP_aes_256_ecb();
  }
}

}  // namespace

// ---- AES ----

struct AesEncryptor::Impl {
  EVP_CIPHER_CTX* ctx = nullptr;
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
};

void AesEncryptor::ImplDeleter::operator()(Impl* impl) const { delete impl; }

Result<AesEncryptor> AesEncryptor::Create(std::span<const uint8_t> key) {
  if (!IsAesKeySize(key.size())) return CryptoFailure("taille de clé AES");
  ImplPtr impl(new Impl);
  impl->ctx = EVP_CIPHER_CTX_new();
  if (impl->ctx == nullptr ||
      EVP_EncryptInit_ex(impl->ctx, EcbCipher(key.size()), nullptr, key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(impl->ctx, 0) != 1) {
    return CryptoFailure("AES");
  }
  return AesEncryptor(std::move(impl));
}

Status AesEncryptor::EncryptBlocks(std::span<uint8_t> blocks) {
  if (!IsAesBatch(blocks.size())) return CryptoFailure("bloc AES");
  int written = 0;
  // The size is a whole number of blocks, so the update writes all of it and holds nothing back
  // for a final call. At most kMaxBatch (1 MiB), it also fits an int.
  if (EVP_EncryptUpdate(impl_->ctx, blocks.data(), &written, blocks.data(),
                        static_cast<int>(blocks.size())) != 1 ||
      static_cast<std::size_t>(written) != blocks.size()) {
    return CryptoFailure("AES");
  }
  return Status::Ok();
}

// ---- HMAC-SHA1 ----

struct HmacSha1::Impl {
  EVP_MAC* mac = nullptr;
  EVP_MAC_CTX* ctx = nullptr;
  // Both functions accept null, so a partly built Impl can be destroyed too.
  ~Impl() {
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
  }
};

void HmacSha1::ImplDeleter::operator()(Impl* impl) const { delete impl; }

Result<HmacSha1> HmacSha1::Create(std::span<const uint8_t> key) {
  ImplPtr impl(new Impl);
  impl->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  // If the fetch failed, ctx stays null and the check below reports both failures.
  if (impl->mac != nullptr) impl->ctx = EVP_MAC_CTX_new(impl->mac);
  // The parameter constructor takes a non-const char pointer, hence the array; the length 0 makes
  // it measure the string itself.
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                               OSSL_PARAM_construct_end()};
  // A null key pointer would mean "no key given" to EVP_MAC_init, so an empty key is passed as a
  // real address with length 0.
  static const uint8_t kNoKey = 0;
  if (impl->ctx == nullptr ||
      EVP_MAC_init(impl->ctx, key.empty() ? &kNoKey : key.data(), key.size(), params) != 1) {
    return CryptoFailure("HMAC-SHA1");
  }
  return HmacSha1(std::move(impl));
}

Status HmacSha1::Update(std::span<const uint8_t> data) {
  if (!data.empty() && EVP_MAC_update(impl_->ctx, data.data(), data.size()) != 1) {
    return CryptoFailure("HMAC-SHA1");
  }
  return Status::Ok();
}

Result<HmacSha1::Digest> HmacSha1::Finish() {
  Digest digest{};
  std::size_t size = 0;
  // The last argument is the room available; size receives the length written, which must be 20.
  if (EVP_MAC_final(impl_->ctx, digest.data(), &size, digest.size()) != 1 ||
      size != digest.size()) {
    return CryptoFailure("HMAC-SHA1");
  }
  return digest;
}

}  // namespace unzip::crypto
