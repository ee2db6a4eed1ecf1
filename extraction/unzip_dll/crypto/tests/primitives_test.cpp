/*
 * Checks AES block encryption, HMAC-SHA1 and PBKDF2 against published answers, then against slower
 * or simpler ways of getting the same result. Batched AES is compared with one-block calls, and
 * PBKDF2 with a plain reimplementation built on HmacSha1. The remaining tests pin down which sizes
 * and round counts are refused. Key, data and digest texts are hexadecimal and pass through
 * FromHex before use.
 */
#include "crypto/primitives.h"

#include <gtest/gtest.h>

#include "crypto/tests/test_bytes.h"

namespace unzip::crypto {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::FromText;
using testing::Repeat;

// FIPS-197, appendix C.
struct AesCase {
  const char* key;
  const char* cipher;
};
// The same plaintext under 16, 24 and 32-byte keys, so that each AES key size is covered.
const AesCase kAesCases[] = {
    {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089"},
};
const char kAesPlain[] = "00112233445566778899aabbccddeeff";

TEST(AesEncryptor, KnownAnswersForEachKeySize) {
  for (const AesCase& c : kAesCases) {
    SCOPED_TRACE(c.key);
    auto aes = AesEncryptor::Create(FromHex(c.key));
    ASSERT_TRUE(aes.ok()) << aes.error().message;
    Bytes block = FromHex(kAesPlain);
    // EncryptBlocks works in place, so the plaintext is decoded afresh for each case.
    ASSERT_TRUE(aes->EncryptBlocks(block).ok());
    EXPECT_EQ(block, FromHex(c.cipher));
  }
}

TEST(AesEncryptor, ManyBlocksInOneCallAreEachEncryptedAlone) {
  auto aes = AesEncryptor::Create(FromHex(kAesCases[0].key));
  ASSERT_TRUE(aes.ok());
  // 300 distinct blocks, more than any internal batch.
  Bytes blocks(300 * 16);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = static_cast<uint8_t>(i * 7 + i / 16);
  }
  Bytes expected = blocks;
  // The expected result comes from 300 calls of 16 bytes each. Any chaining between blocks, or a
  // slip where one internal batch ends and the next begins, would make the single large call
  // differ from it.
  for (std::size_t i = 0; i < expected.size(); i += 16) {
    ASSERT_TRUE(aes->EncryptBlocks({expected.data() + i, 16}).ok());
  }
  ASSERT_TRUE(aes->EncryptBlocks(blocks).ok());
  EXPECT_EQ(blocks, expected);
}

TEST(AesEncryptor, RejectsBadKeyAndBlockSizes) {
  // AES takes keys of 16, 24 or 32 bytes; these sizes are empty, just beside a valid one, or
  // between two.
  for (std::size_t size : {0u, 15u, 17u, 20u, 33u}) {
    auto aes = AesEncryptor::Create(Bytes(size, 1));
    ASSERT_FALSE(aes.ok()) << size;
    EXPECT_EQ(aes.error().kind, ErrorKind::kInternal);
  }
  auto aes = AesEncryptor::Create(Bytes(16, 1));
  ASSERT_TRUE(aes.ok());
  // 20 bytes are one block and a quarter, so the size is not a multiple of 16; the other buffer
  // goes one block over the limit for a single call.
  Bytes partial(20);
  Bytes too_many(AesEncryptor::kMaxBatch + 16);
  EXPECT_FALSE(aes->EncryptBlocks(partial).ok());
  EXPECT_FALSE(aes->EncryptBlocks(too_many).ok());
}

// RFC 2202, test cases 1, 2, 3, 6 and 7.
struct HmacCase {
  Bytes key;
  Bytes data;
  const char* digest;
};
// The 80-byte keys are longer than the 64-byte HMAC block and so take the path that hashes the key
// first; the last case also has data longer than one block.
std::vector<HmacCase> HmacCases() {
  return {
      {Repeat(0x0b, 20), FromText("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {FromText("Jefe"), FromText("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Repeat(0xaa, 20), Repeat(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {Repeat(0xaa, 80), FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {Repeat(0xaa, 80),
       FromText("Test Using Larger Than Block-Size Key and Larger Than One "
                "Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
}

TEST(HmacSha1, KnownAnswersWholeAndInPieces) {
  for (const HmacCase& c : HmacCases()) {
    SCOPED_TRACE(c.digest);
    // The whole message in one call, then byte by byte, then sevens: "Hi There" is 8 bytes and
    // goes in as 7 and 1. The digest must not depend on the cuts.
    for (std::size_t piece : {c.data.size(), std::size_t{1}, std::size_t{7}}) {
      // Finish ends the computation, so each way of cutting the data needs a new object.
      auto hmac = HmacSha1::Create(c.key);
      ASSERT_TRUE(hmac.ok()) << hmac.error().message;
      for (std::size_t at = 0; at < c.data.size(); at += piece) {
        const std::size_t n = std::min(piece, c.data.size() - at);
        ASSERT_TRUE(hmac->Update({c.data.data() + at, n}).ok());
      }
      auto digest = hmac->Finish();
      ASSERT_TRUE(digest.ok());
      EXPECT_EQ(Bytes(digest->begin(), digest->end()), FromHex(c.digest)) << "pieces of " << piece;
    }
  }
}

// RFC 6070, all but the 16777216-iteration case.
struct Pbkdf2Case {
  std::string password;
  std::string salt;
  uint32_t iterations;
  const char* derived;
};
// The 25-byte answer needs a second digest and the 16-byte one cuts the first short. The strings
// with a zero byte inside are built with an explicit length, as the literal would otherwise end at
// that zero.
const Pbkdf2Case kPbkdf2Cases[] = {
    {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
    {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
    {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
     "56fa6aa75548099dcc37d7f03425e0c3"},
};

TEST(Pbkdf2HmacSha1, KnownAnswers) {
  for (const Pbkdf2Case& c : kPbkdf2Cases) {
    SCOPED_TRACE(c.derived);
    Bytes expected = FromHex(c.derived);
    // The size of the output buffer is what tells Pbkdf2HmacSha1 how many bytes to derive.
    Bytes out(expected.size());
    Status status = Pbkdf2HmacSha1(FromText(c.password), FromText(c.salt), c.iterations, out);
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(out, expected);
  }
}

// PBKDF2 as its definition reads, on the system's HMAC: slow, independent.
Bytes ReferencePbkdf2(const Bytes& password, const Bytes& salt, uint32_t iterations,
                      std::size_t size) {
  Bytes out;
  // Digest numbers start at 1, as PBKDF2 defines. For 50 bytes the loop makes three digests, 60
  // bytes, and the resize below cuts off the last ten.
  for (uint32_t number = 1; out.size() < size; ++number) {
    Bytes message = salt;
    // The number follows the salt as four bytes, highest first: 1 is appended as 0, 0, 0, 1.
    for (int shift = 24; shift >= 0; shift -= 8) message.push_back(uint8_t(number >> shift));
    HmacSha1::Digest sum{};
    for (uint32_t round = 0; round < iterations; ++round) {
      auto hmac = HmacSha1::Create(password);
      // The function returns a value, so the fatal ASSERT macros, which return void, cannot be
      // used here.
      EXPECT_TRUE(hmac.ok());
      EXPECT_TRUE(hmac->Update(message).ok());
      auto digest = hmac->Finish();
      EXPECT_TRUE(digest.ok());
      // sum starts at zero, so the first round copies its digest in and later rounds are XORed on
      // top.
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] ^= (*digest)[i];
      // From the second round on, the message is just the previous digest; salt and number enter
      // only once.
      message.assign(digest->begin(), digest->end());
    }
    out.insert(out.end(), sum.begin(), sum.end());
  }
  out.resize(size);
  return out;
}

// Passwords on each side of the 64-byte HMAC block (longer ones are hashed
// first), salts whose inner message fills one block or spills into a second,
// and outputs of one to five digests (four are derived side by side),
// ending inside a digest as the 34, 50 and 66 bytes of the AES keys do.
TEST(Pbkdf2HmacSha1, MatchesTheDefinitionAcrossBlockBoundaries) {
  for (std::size_t password_size : {0, 1, 63, 64, 65, 150}) {
    // The four number bytes follow the salt: 51 gives 55 bytes, the most that still leaves room
    // for padding and length in one block, and 52 gives 56 and spills over. 60 and 124 end exactly
    // on a block.
    for (std::size_t salt_size : {0, 16, 51, 52, 60, 124}) {
      Bytes password(password_size);
      Bytes salt(salt_size);
      for (std::size_t i = 0; i < password_size; ++i) password[i] = uint8_t(i * 31 + 7);
      for (std::size_t i = 0; i < salt_size; ++i) salt[i] = uint8_t(i * 17 + 3);
      // One round never feeds a digest back; three rounds do so twice.
      for (uint32_t iterations : {1u, 3u}) {
        // 21 bytes take a single byte from a second digest, and 101 a single byte from a sixth,
        // which lies beyond a first group of four.
        for (std::size_t size : {1, 20, 21, 50, 66, 101}) {
          Bytes out(size);
          ASSERT_TRUE(Pbkdf2HmacSha1(password, salt, iterations, out).ok());
          EXPECT_EQ(out, ReferencePbkdf2(password, salt, iterations, size))
              << "password " << password_size << ", salt " << salt_size << ", " << iterations
              << " rounds, " << size << " bytes";
        }
      }
    }
  }
}

TEST(Pbkdf2HmacSha1, RefusesZeroRounds) {
  Bytes out(20);
  // Zero rounds would leave nothing to XOR together, so an error is expected and not a buffer of
  // some default content.
  Status status = Pbkdf2HmacSha1(FromText("p"), FromText("s"), 0, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::kInternal);
}

}  // namespace
}  // namespace unzip::crypto
