/*
 * Decrypts real ZIP archives made by other programs, and entries sealed in the test itself, with
 * both the traditional cipher and WinZip AES. ParseOneEntry finds the stored bytes and parameters
 * of an entry, DecryptEntry picks the cipher and feeds it in pieces, and Inflate unpacks deflated
 * content for comparison with the plain text. Further tests change the password, the stored bytes,
 * the strength or the salt size and check which kind of error comes back. The last one runs two
 * decryptors side by side on large buffers.
 */
#include "crypto/zip_crypto.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "crypto/tests/test_bytes.h"
#include "test_support/read_file.h"

namespace unzip::crypto {
namespace {

using testing::Bytes;

constexpr char kPassword[] = "SECRET";

Bytes ReadFixture(const std::string& name) {
  return nimbal::testing::ReadWholeFile<Bytes>(std::string(CRYPTO_TEST_DATA_DIR) + "/" + name);
}

// at() checks the index, so a damaged fixture throws instead of reading past the end.
uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t Le32(const Bytes& b, std::size_t at) {
  return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

// Just enough of a one-entry archive without comment to reach its data.
struct Entry {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dos_time = 0;
  uint32_t crc = 0;
  uint16_t aes_version = 0;  // 0: traditional cipher
  uint8_t aes_strength = 0;
  uint16_t aes_method = 0;
  Bytes data;  // as stored: encryption header or salt etc. included
};

Entry ParseOneEntry(const Bytes& zip) {
  Entry e;
  // Without a comment the end record is exactly the last 22 bytes, and the offset of the central
  // directory stands 16 bytes into it.
  const std::size_t central = Le32(zip, zip.size() - 22 + 16);
  e.flags = Le16(zip, central + 8);
  e.method = Le16(zip, central + 10);
  e.dos_time = Le16(zip, central + 12);
  e.crc = Le32(zip, central + 16);
  const uint32_t size = Le32(zip, central + 20);
  // The extra fields follow the 46 fixed bytes of the central header and the file name, whose
  // length stands at offset 28.
  const std::size_t extra = central + 46 + Le16(zip, central + 28);
  const std::size_t extra_end = extra + Le16(zip, central + 30);
  // Each extra field starts with a two-byte id and a two-byte size, and the size does not count
  // those four bytes. A field with 7 bytes of data therefore moves at on by 11.
  for (std::size_t at = extra; at + 4 <= extra_end; at += 4 + Le16(zip, at + 2)) {
    // 0x9901 is the id of the WinZip AES field: version, two vendor bytes, strength, then the real
    // compression method. That is why the strength is at 8 and the method at 9.
    if (Le16(zip, at) != 0x9901) continue;
    e.aes_version = Le16(zip, at + 4);
    e.aes_strength = zip.at(at + 8);
    e.aes_method = Le16(zip, at + 9);
  }
  const std::size_t local = Le32(zip, central + 42);
  // The local header has its own name and extra lengths, and its extra part may differ from the
  // central one, so the data offset is computed from the local values.
  const std::size_t data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
  e.data.assign(zip.begin() + data, zip.begin() + data + size);
  return e;
}

bool UsesAes(const Entry& e) { return e.aes_version != 0; }
// For AES entries the ordinary method field only marks the entry as encrypted; the real method
// sits in the extra field.
uint16_t ContentMethod(const Entry& e) { return UsesAes(e) ? e.aes_method : e.method; }

// Feeds `data` to `decrypt` in pieces of `piece` bytes.
template <typename F>
void InPieces(std::span<uint8_t> data, std::size_t piece, F decrypt) {
  // piece must not be zero, or the loop would never advance; the last piece may be shorter.
  for (std::size_t at = 0; at < data.size(); at += piece) {
    decrypt(data.subspan(at, std::min(piece, data.size() - at)));
  }
}

// The decrypted (still compressed) content, or the kind of failure:
// kPassword for a refused password, kChecksum for a failed authentication.
Result<Bytes> DecryptEntry(const Entry& e, std::string_view password, std::size_t piece) {
  // Decryption works in place, so it runs on a copy and the same entry can be used again with
  // another password or piece size.
  Bytes data = e.data;
  if (!UsesAes(e)) {
    TraditionalDecryptor decryptor(password);
    // With flag bit 3 set the CRC was not yet known when the header was written, so the check byte
    // is the high byte of the file time; otherwise it is the high byte of the CRC.
    const uint8_t check = (e.flags & 8) ? e.dos_time >> 8 : e.crc >> 24;
    std::span<const uint8_t, 12> header(data.data(), 12);
    // This must come before the body even for a known password, because passing the 12 header
    // bytes through the cipher brings its keys to the state the body needs.
    if (!decryptor.CheckHeader(header, check)) return Error{ErrorKind::kPassword, {}};
    std::span<uint8_t> body(data.begin() + 12, data.end());
    InPieces(body, piece, [&](std::span<uint8_t> p) { decryptor.Decrypt(p); });
    return Bytes(body.begin(), body.end());
  }
  // An AES entry is laid out as salt, two verifier bytes, ciphertext and a ten-byte authentication
  // code.
  const std::size_t salt = WinZipAesDecryptor::SaltSize(e.aes_strength);
  std::span<uint8_t> all(data);
  auto decryptor = WinZipAesDecryptor::Create(password, e.aes_strength, all.first(salt),
                                              all.subspan(salt).first<2>());
  if (!decryptor) return decryptor.error();
  std::span<uint8_t> body = all.subspan(salt + 2, all.size() - salt - 2 - 10);
  // ASSERT_TRUE returns only from the lambda, so a failed piece is recorded but the loop goes on.
  InPieces(body, piece, [&](std::span<uint8_t> p) { ASSERT_TRUE(decryptor->Decrypt(p).ok()); });
  // The code covers the whole ciphertext, so this can be asked only after the last piece.
  if (!decryptor->Authenticate(all.last<10>())) return Error{ErrorKind::kChecksum, {}};
  return Bytes(body.begin(), body.end());
}

Bytes Inflate(const Bytes& deflated, std::size_t size) {
  Bytes out(size);
  z_stream z{};
  // Negative window bits select raw deflate, as ZIP stores it, without the zlib header and
  // checksum.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH asks for everything in one call; Z_STREAM_END is reached only if the output fits in
  // size bytes.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

struct Fixture {
  const char* file;
  const char* content;   // fixture file holding the plain text
  uint16_t aes_version;  // what the producer wrote, checked first
  uint16_t method;       // of the content: 0 stored, 8 deflate
};

// The tiny archive has no content file: its text is "abc", less than one cipher block, so only the
// path for a short tail is used.
const Fixture kFixtures[] = {
    {"7z-ZipCrypto-store.zip", "known.txt", 0, 0}, {"bsdtar-zipcrypt.zip", "known.txt", 0, 8},
    {"7z-AES128-store.zip", "known.txt", 2, 0},    {"7z-AES192-store.zip", "known.txt", 2, 0},
    {"7z-AES256-deflate.zip", "known.txt", 2, 8},  {"7z-AES128-tiny.zip", nullptr, 2, 0},
    {"bsdtar-aes128.zip", "known.txt", 1, 8},      {"bsdtar-aes256-store.zip", "known.txt", 1, 0},
};

Entry LoadEntry(const Fixture& f) {
  Entry e = ParseOneEntry(ReadFixture(f.file));
  // Makes sure the archive is of the kind the table says, so that a replaced fixture cannot
  // quietly drop a case from the tests.
  EXPECT_EQ(e.aes_version, f.aes_version);
  EXPECT_EQ(ContentMethod(e), f.method);
  return e;
}

TEST(ZipDecryption, EveryFixtureGivesItsTextInAnyPieces) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Entry e = LoadEntry(f);
    const Bytes text = f.content ? ReadFixture(f.content) : testing::FromText("abc");
    // Whole, single bytes, and sizes around the block and batch lengths.
    for (std::size_t piece : {e.data.size(), std::size_t{1}, std::size_t{5}, std::size_t{16},
                              std::size_t{17}, std::size_t{4095}, std::size_t{4097}}) {
      SCOPED_TRACE(piece);
      auto content = DecryptEntry(e, kPassword, piece);
      ASSERT_TRUE(content.ok()) << static_cast<int>(content.error().kind);
      const Bytes plain =
          e.method == 8 || e.aes_method == 8 ? Inflate(*content, text.size()) : *content;
      EXPECT_EQ(plain, text);
      if (e.aes_version != 2) {  // AE-2 leaves the CRC at zero
        EXPECT_EQ(crc32(0, plain.data(), static_cast<uInt>(plain.size())), e.crc);
      }
    }
  }
}

TEST(ZipDecryption, WrongOrEmptyPasswordIsRefusedUpFront) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Entry e = LoadEntry(f);
    // Wrong case, empty, and one trailing space. The traditional check is a single byte, so about
    // one wrong password in 256 passes it; a new fixture or password here can hit that by chance,
    // though the result never varies between runs.
    for (const char* password : {"secret", "", "SECRET "}) {
      auto content = DecryptEntry(e, password, e.data.size());
      ASSERT_FALSE(content.ok()) << password;
      EXPECT_EQ(content.error().kind, ErrorKind::kPassword) << password;
    }
  }
}

TEST(ZipDecryption, AnyChangedByteFailsAesAuthentication) {
  for (const Fixture& f : kFixtures) {
    const Entry good = LoadEntry(f);
    // The traditional cipher has no authentication code to fail.
    if (!UsesAes(good)) continue;
    SCOPED_TRACE(f.file);
    const std::size_t salt = WinZipAesDecryptor::SaltSize(good.aes_strength);
    // First and last byte of the ciphertext, first and last of the code.
    const std::size_t n = good.data.size();
    // The code is the last ten bytes, so n - 11 is the last ciphertext byte and n - 10 the first
    // of the code. Salt and verifier are left out, as a change there is reported as a wrong
    // password.
    for (std::size_t at : {salt + 2, n - 11, n - 10, n - 1}) {
      Entry bad = good;
      bad.data[at] ^= 0x40;
      auto content = DecryptEntry(bad, kPassword, 64);
      ASSERT_FALSE(content.ok()) << at;
      EXPECT_EQ(content.error().kind, ErrorKind::kChecksum) << at;
    }
  }
}

TEST(ZipDecryption, AesRefusesUnknownStrengthAndBadSalt) {
  const uint8_t verifier[2] = {0, 0};
  const Bytes salt(16);
  struct Case {
    uint8_t strength;
    std::size_t salt_size;
    ErrorKind kind;
  };
  // Strengths 0 and 4 lie just outside the known range 1 to 3. Strength 1 takes an 8-byte salt and
  // strength 3 one of 16, so the last two cases have a known strength with the wrong salt length.
  for (const Case& c : {Case{0, 8, ErrorKind::kUnsupported}, Case{4, 16, ErrorKind::kUnsupported},
                        Case{1, 12, ErrorKind::kFormat}, Case{3, 8, ErrorKind::kFormat}}) {
    auto aes = WinZipAesDecryptor::Create(kPassword, c.strength, std::span(salt).first(c.salt_size),
                                          verifier);
    ASSERT_FALSE(aes.ok());
    EXPECT_EQ(aes.error().kind, c.kind) << int{c.strength};
    EXPECT_FALSE(aes.error().message.empty());
  }
}

// An AES-256 entry sealed here from the primitives, one block per call, so
// that its making shares nothing with the decryptor's batching.
struct Sealed {
  Bytes salt = Bytes(16);
  std::array<uint8_t, 2> verifier{};
  Bytes plain, cipher;
  Bytes code;
};

Sealed SealAes256(std::string_view password, std::size_t size, uint8_t seed) {
  Sealed s;
  for (std::size_t i = 0; i < s.salt.size(); ++i) s.salt[i] = static_cast<uint8_t>(seed + 3 * i);
  // A 32-byte AES key, a 32-byte HMAC key and the two verifier bytes, 66 in all, in that order.
  Bytes keys(2 * 32 + 2);
  const auto* pass = reinterpret_cast<const uint8_t*>(password.data());
  EXPECT_TRUE(Pbkdf2HmacSha1({pass, password.size()}, s.salt, 1000, keys).ok());
  std::copy(keys.end() - 2, keys.end(), s.verifier.begin());
  auto aes = AesEncryptor::Create(std::span(keys).first(32));
  auto hmac = HmacSha1::Create(std::span(keys).subspan(32, 32));
  EXPECT_TRUE(aes.ok() && hmac.ok());
  // EXPECT_TRUE does not stop the function, so this keeps the lines below from using an object
  // that was not made.
  if (!aes || !hmac) return s;
  // i * 7 alone repeats every 256 bytes; i >> 9 shifts the pattern by one every 512, so data taken
  // from a wrong offset is more likely to show.
  for (std::size_t i = 0; i < size; ++i)
    s.plain.push_back(static_cast<uint8_t>(i * 7 + (i >> 9) + seed));
  s.cipher = s.plain;
  for (std::size_t at = 0; at < size; at += 16) {
    std::array<uint8_t, 16> block{};
    // The first block uses counter 1, not 0. The counter goes in lowest byte first, and the upper
    // eight bytes stay zero.
    const uint64_t counter = at / 16 + 1;
    for (std::size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(counter >> (8 * i));
    EXPECT_TRUE(aes->EncryptBlocks(block).ok());
    // The last block may be partial: 3 * kPiece + 5 bytes end with five, and the rest of that
    // keystream block is unused.
    for (std::size_t i = 0; i < 16 && at + i < size; ++i) s.cipher[at + i] ^= block[i];
  }
  EXPECT_TRUE(hmac->Update(s.cipher).ok());
  auto digest = hmac->Finish();
  EXPECT_TRUE(digest.ok());
  // WinZip AES stores only the first 10 of the 20 digest bytes.
  s.code.assign(digest->begin(), digest->begin() + 10);
  return s;
}

// How the extraction engine drives the decryptor: a wrong password tried
// first, the entries read in 256 KiB pieces (and bigger), and the decryptor
// of one entry still alive while the next one is made and read.
TEST(ZipDecryption, AesEntriesReadSideBySideInLargePieces) {
  const std::size_t kPiece = 256 * 1024;
  const Sealed first = SealAes256(kPassword, 3 * kPiece + 5, 1);
  const Sealed second = SealAes256(kPassword, 2 * kPiece + 4096 + 13, 2);
  auto refused = WinZipAesDecryptor::Create("nope", 3, first.salt, first.verifier);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::kPassword);
  auto one = WinZipAesDecryptor::Create(kPassword, 3, first.salt, first.verifier);
  ASSERT_TRUE(one.ok());
  Bytes data_one = first.cipher;
  std::span<uint8_t> head = std::span(data_one).first(kPiece);
  ASSERT_TRUE(one->Decrypt(head).ok());

  auto two = WinZipAesDecryptor::Create(kPassword, 3, second.salt, second.verifier);
  ASSERT_TRUE(two.ok());
  Bytes data_two = second.cipher;
  // One piece of each in turn; the second's pieces are odd and larger.
  std::span<uint8_t> rest_one = std::span(data_one).subspan(kPiece);
  std::span<uint8_t> rest_two(data_two);
  while (!rest_one.empty() || !rest_two.empty()) {
    const std::size_t n_one = std::min(rest_one.size(), kPiece);
    // The second entry's first piece is 524305 bytes, one more than 32769 blocks, so its next
    // piece starts with 15 keystream bytes left over. That next piece has 4092 bytes and is its
    // last; the third turn passes an empty span.
    const std::size_t n_two = std::min(rest_two.size(), 2 * kPiece + 17);
    ASSERT_TRUE(one->Decrypt(rest_one.first(n_one)).ok());
    ASSERT_TRUE(two->Decrypt(rest_two.first(n_two)).ok());
    rest_one = rest_one.subspan(n_one);
    rest_two = rest_two.subspan(n_two);
  }
  EXPECT_TRUE(data_one == first.plain);
  EXPECT_TRUE(data_two == second.plain);
  EXPECT_TRUE(one->Authenticate(std::span(first.code).first<10>()));
  EXPECT_TRUE(two->Authenticate(std::span(second.code).first<10>()));
}

}  // namespace
}  // namespace unzip::crypto
