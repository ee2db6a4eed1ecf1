/*
 * Opens an encrypted entry as a stream of decrypted, still compressed bytes. The password is
 * checked while opening, so a wrong one is normally reported before any data is read. Both schemes
 * decrypt in place as the consumer reads, in stream order. For AES, Finish must follow the last
 * read, because the authentication code covers the whole ciphertext.
 */
#include "zip/methods/decryption.h"

#include <array>
#include <optional>
#include <vector>

#include "crypto/zip_crypto.h"
#include "zip/format_error.h"
#include "zip/methods/range_source.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

using crypto::TraditionalDecryptor;
using crypto::WinZipAesDecryptor;

Error WrongPassword(const ZipEntry& entry) {
  return Error{ErrorKind::kPassword, "Mot de passe incorrect : " + entry.name};
}

class TraditionalSource final : public ByteSource {
 public:
  TraditionalSource(std::unique_ptr<ByteSource> data, std::string_view password)
      : data_(std::move(data)), cipher_(password) {}

  // The check byte is the high byte of the CRC-32, or of the DOS time
  // when the CRC was not known yet (written in a data descriptor).
  Status CheckPassword(const ZipEntry& entry) {
    std::array<uint8_t, TraditionalDecryptor::kHeaderSize> header{};
    if (Status read = ReadFully(*data_, header); !read) return read;
    bool late_crc = (entry.flags & zip::kFlagDataDescriptor) != 0;
    // A CRC of 0xA1B2C3D4 gives 0xA1; with a data descriptor, a DOS time of 0x6C20 gives 0x6C. One
    // byte is little evidence: about one wrong password in 256 matches it.
    auto check = static_cast<uint8_t>(late_crc ? entry.dos_time >> 8 : entry.crc32 >> 24);
    if (!cipher_.CheckHeader(header, check)) return WrongPassword(entry);
    return Status::Ok();
  }

  Result<size_t> Read(std::span<uint8_t> out) override {
    auto got = data_->Read(out);
    // Only the bytes actually read are decrypted; the cipher's state moves with each byte, so none
    // may be skipped or passed twice.
    if (got) cipher_.Decrypt(out.first(*got));
    return got;
  }

 private:
  std::unique_ptr<ByteSource> data_;
  TraditionalDecryptor cipher_;
};

// The ciphertext and its authentication code are separate ranges, so the code is never decrypted
// or handed out as data.
class AesSource final : public ByteSource {
 public:
  AesSource(std::unique_ptr<ByteSource> ciphertext, WinZipAesDecryptor cipher,
            std::unique_ptr<ByteSource> code, std::string name)
      : ciphertext_(std::move(ciphertext)),
        cipher_(std::move(cipher)),
        code_(std::move(code)),
        name_(std::move(name)) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    auto got = ciphertext_->Read(out);
    if (!got) return got;
    // These bytes go out before the authentication code is checked; only a successful Finish
    // confirms them.
    if (Status done = cipher_.Decrypt(out.first(*got)); !done) return done.error();
    return got;
  }

  // Whatever the decompressor left unread still counts for the code.
  Status Finish() override {
    std::vector<uint8_t> rest(16 * 1024);
    for (;;) {
      // Draining through Read, not ciphertext_, makes the cipher process the remaining bytes too.
      auto got = Read(rest);
      if (!got) return got.error();
      if (*got == 0) break;
    }
    std::array<uint8_t, WinZipAesDecryptor::kAuthCodeSize> code{};
    if (Status read = ReadFully(*code_, code); !read) return read;
    if (!cipher_.Authenticate(code)) {
      return Error{ErrorKind::kChecksum, "Code d'authentification AES incorrect : " + name_};
    }
    return Status::Ok();
  }

 private:
  std::unique_ptr<ByteSource> ciphertext_;
  WinZipAesDecryptor cipher_;
  std::unique_ptr<ByteSource> code_;
  std::string name_;
};

Result<std::unique_ptr<ByteSource>> OpenTraditional(std::shared_ptr<const InputFile> file,
                                                    const ZipEntry& entry,
                                                    std::string_view password) {
  // The compressed size includes the encryption header, so a smaller value cannot hold one.
  if (entry.compressed_size < TraditionalDecryptor::kHeaderSize) {
    return DamagedEntry(entry.name, "en-tête de chiffrement tronqué");
  }
  auto source = std::make_unique<TraditionalSource>(
      MakeRangeSource(std::move(file), entry.data_offset, entry.compressed_size), password);
  // Checked before the conversion below, as ByteSource has no CheckPassword.
  if (Status checked = source->CheckPassword(entry); !checked) return checked.error();
  return std::unique_ptr<ByteSource>(std::move(source));
}

Result<std::unique_ptr<ByteSource>> OpenAes(std::shared_ptr<const InputFile> file,
                                            const ZipEntry& entry, std::string_view password) {
  size_t salt_size = WinZipAesDecryptor::SaltSize(entry.aes_strength);
  uint64_t overhead =
      salt_size + WinZipAesDecryptor::kVerifierSize + WinZipAesDecryptor::kAuthCodeSize;
  // Keeps the subtraction that gives the data length from wrapping below zero.
  if (entry.compressed_size < overhead) {
    return DamagedEntry(entry.name, "en-tête de chiffrement tronqué");
  }
  std::vector<uint8_t> salt(salt_size);
  std::array<uint8_t, WinZipAesDecryptor::kVerifierSize> verifier{};
  uint64_t at = entry.data_offset;
  if (Status read = file->ReadExactlyAt(at, salt); !read) return read.error();
  if (Status read = file->ReadExactlyAt(at + salt_size, verifier); !read) return read.error();
  auto cipher = WinZipAesDecryptor::Create(password, entry.aes_strength, salt, verifier);
  if (!cipher) {
    // Only a password failure is reworded with the entry's name; other errors pass through
    // unchanged.
    if (cipher.error().kind == ErrorKind::kPassword) return WrongPassword(entry);
    return cipher.error();
  }
  uint64_t start = at + salt_size + WinZipAesDecryptor::kVerifierSize;
  // The layout is salt, verifier, data, code. For AES-256, with a 16-byte salt, 2-byte verifier
  // and 10-byte code, a compressed size of 128 leaves 100 bytes of data at offset 18 and the code
  // at 118.
  uint64_t length = entry.compressed_size - overhead;
  // The file pointer is copied, not moved, because the data range below needs it as well.
  auto code = MakeRangeSource(file, start + length, WinZipAesDecryptor::kAuthCodeSize);
  return std::unique_ptr<ByteSource>(std::make_unique<AesSource>(
      MakeRangeSource(file, start, length), std::move(*cipher), std::move(code), entry.name));
}

}  // namespace

Result<std::unique_ptr<ByteSource>> OpenDecryption(std::shared_ptr<const InputFile> file,
                                                   const ZipEntry& entry,
                                                   std::string_view password) {
  // Comes before the password test, so such an entry opens as an empty stream without a password.
  if (entry.nothing_to_decrypt()) return MakeRangeSource(std::move(file), entry.data_offset, 0);
  if (password.empty()) {
    return Error{ErrorKind::kPassword, "Mot de passe requis : " + entry.name};
  }
  if (entry.encryption == Encryption::kTraditional) {
    return OpenTraditional(std::move(file), entry, password);
  }
  // Every encryption value other than kTraditional is handled as AES.
  return OpenAes(std::move(file), entry, password);
}

}  // namespace unzip
