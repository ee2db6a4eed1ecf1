/*
 * Implements AES block encryption and incremental HMAC-SHA1 on the Windows CNG library. Each
 * Create opens an algorithm provider, makes a key or hash object from it and returns the wrapper
 * only if every step succeeded; later calls work on that one handle. A failed CNG status becomes a
 * CryptoFailure carrying the primitive's name, so callers never see an NTSTATUS.
 */
#include <windows.h>
// After windows.h, which it depends on.
#include <bcrypt.h>

#include <algorithm>

#include "crypto/primitives.h"
#include "crypto/primitives_internal.h"

namespace unzip::crypto {

namespace {

// NTSTATUS is signed: success and informational codes are zero or positive, warnings and errors
// have the top bit set and so count as failures.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// CNG takes ULONG lengths; our pieces are far smaller, but stay safe.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

// CNG declares its input buffers without const although it only reads them.
PUCHAR Bytes(const uint8_t* data) { return const_cast<PUCHAR>(data); }

// An algorithm provider, closed when it dies.
class Provider {
 public:
  Provider() = default;
  // Copying is deleted because two owners would close the same handle twice.
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  ~Provider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  // Meant for one call per object: a second one would overwrite the handle without closing it.
  bool Open(LPCWSTR algorithm, ULONG flags) {
    return Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags));
  }
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

// ---- AES ----

struct AesEncryptor::Impl {
  Provider provider;
  BCRYPT_KEY_HANDLE key = nullptr;
  // This body runs before the members are destroyed, so the key goes before its provider closes.
  ~Impl() {
    if (key != nullptr) BCryptDestroyKey(key);  // wipes the schedule
  }
};

void AesEncryptor::ImplDeleter::operator()(Impl* impl) const { delete impl; }

Result<AesEncryptor> AesEncryptor::Create(std::span<const uint8_t> key) {
  if (!IsAesKeySize(key.size())) return CryptoFailure("taille de clé AES");
  ImplPtr impl(new Impl);
  // A writable array, since BCryptSetProperty takes a non-const pointer. Its sizeof counts the
  // terminating null: 16 characters, 32 bytes.
  wchar_t mode[] = BCRYPT_CHAIN_MODE_ECB;
  // The order matters: the key takes its chaining mode from the provider, so ECB must be set
  // before the key is generated.
  if (!impl->provider.Open(BCRYPT_AES_ALGORITHM, 0) ||
      !Succeeded(BCryptSetProperty(impl->provider.get(), BCRYPT_CHAINING_MODE,
                                   reinterpret_cast<PUCHAR>(mode), sizeof(mode), 0)) ||
      !Succeeded(BCryptGenerateSymmetricKey(impl->provider.get(), &impl->key, nullptr, 0,
                                            Bytes(key.data()), static_cast<ULONG>(key.size()),
                                            0))) {
    return CryptoFailure("AES");
  }
  return AesEncryptor(std::move(impl));
}

Status AesEncryptor::EncryptBlocks(std::span<uint8_t> blocks) {
  if (!IsAesBatch(blocks.size())) return CryptoFailure("bloc AES");
  const auto size = static_cast<ULONG>(blocks.size());
  ULONG written = 0;
  // Input and output are the same buffer. ECB needs no IV, and without a padding flag the output
  // is exactly as long as the input.
  if (!Succeeded(BCryptEncrypt(impl_->key, blocks.data(), size, nullptr, nullptr, 0, blocks.data(),
                               size, &written, 0)) ||
      written != size) {
    return CryptoFailure("AES");
  }
  return Status::Ok();
}

// ---- HMAC-SHA1 ----

struct HmacSha1::Impl {
  Provider provider;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Impl() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

void HmacSha1::ImplDeleter::operator()(Impl* impl) const { delete impl; }

Result<HmacSha1> HmacSha1::Create(std::span<const uint8_t> key) {
  ImplPtr impl(new Impl);
  // The HMAC flag makes hashes of this provider keyed; without it the result would be plain SHA-1.
  if (!impl->provider.Open(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG) ||
      !Succeeded(BCryptCreateHash(impl->provider.get(), &impl->hash, nullptr, 0, Bytes(key.data()),
                                  static_cast<ULONG>(key.size()), 0))) {
    return CryptoFailure("HMAC-SHA1");
  }
  return HmacSha1(std::move(impl));
}

Status HmacSha1::Update(std::span<const uint8_t> data) {
  while (!data.empty()) {
    // A ULONG holds 32 bits, so 5 GiB of data goes in as five pieces of 1 GiB.
    const std::size_t piece = std::min(data.size(), kMaxPiece);
    if (!Succeeded(BCryptHashData(impl_->hash, Bytes(data.data()), static_cast<ULONG>(piece), 0))) {
      return CryptoFailure("HMAC-SHA1");
    }
    data = data.subspan(piece);
  }
  return Status::Ok();
}

Result<HmacSha1::Digest> HmacSha1::Finish() {
  Digest digest{};
  if (!Succeeded(
          BCryptFinishHash(impl_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return CryptoFailure("HMAC-SHA1");
  }
  return digest;
}

}  // namespace unzip::crypto
