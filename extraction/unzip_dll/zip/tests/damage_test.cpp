// Damaged, hostile and encrypted archives: the reader refuses with the
// right kind of error and never hands out wrong data.
#include <gtest/gtest.h>

#include <optional>

#include "test_support/read_file.h"
#include "zip/tests/read_all.h"
#include "zip/zip_archive.h"

namespace unzip {
namespace {

using testing::ReadEntry;

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(UNZIP_FIXTURES_DIR) / name;
}

// Gives one string per entry, in the archive's order. A failed entry leaves the marker "<failed>"
// in its place, so that the results of two reads can be compared index by index.
std::vector<std::string> ReadAllEntries(const ZipArchive& archive) {
  std::vector<std::string> data;
  for (const ZipEntry& entry : archive.entries()) {
    auto read = ReadEntry(archive, entry);
    data.push_back(read.status ? read.data : "<failed>");
  }
  return data;
}

// The damaged archive opens and reads as the original, or fails.
void ExpectCaughtOrHarmless(const std::filesystem::path& path,
                            const std::vector<std::string>& expected, const std::string& where) {
  auto archive = ZipArchive::Open(path);
  // Refusing the whole archive counts as caught.
  if (!archive) return;
  // An entry lost or added by the damage would otherwise go unnoticed or shift the comparison. The
  // ASSERT leaves only this helper, so the caller goes on with the next change.
  ASSERT_EQ(archive->entries().size(), expected.size()) << where;
  std::vector<std::string> got = ReadAllEntries(*archive);
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != "<failed>") {
      EXPECT_EQ(got[i], expected[i]) << where << " entry " << i;
    }
  }
}

// Every single-byte change of a good archive either fails somewhere or
// leaves every entry's data as it was: the checks leave no way through.
TEST(DamageTest, EveryFlippedByteIsCaughtOrHarmless) {
  for (const char* name : {"names.zip", "descriptors.zip"}) {
    std::string good = nimbal::testing::ReadWholeFile(Fixture(name));
    auto original = ZipArchive::Open(Fixture(name));
    ASSERT_TRUE(original);
    std::vector<std::string> expected = ReadAllEntries(*original);
    // One file is written once and then patched in place, which spares rewriting the whole archive
    // for each of the two changes per byte.
    auto path = testing::WriteTempFile("flipped.zip", good);
    for (size_t at = 0; at < good.size(); ++at) {
      // The first mask changes the lowest bit and the second all eight: 0x50 becomes 0x51, then
      // 0xaf.
      for (uint8_t mask : {0x01, 0xff}) {
        testing::PatchFileByte(path, at, static_cast<char>(good[at] ^ mask));
        ExpectCaughtOrHarmless(path, expected, std::string(name) + " byte " + std::to_string(at));
        // Puts the good byte back, so that the file never differs from the original in more than
        // one place.
        testing::PatchFileByte(path, at, good[at]);
      }
    }
  }
}

TEST(DamageTest, EveryTruncationIsRefused) {
  std::string good = nimbal::testing::ReadWholeFile(Fixture("names.zip"));
  // Lengths run from the empty file to one byte short; the full length is left out because that
  // archive is good.
  for (size_t length = 0; length < good.size(); ++length) {
    auto archive = ZipArchive::Open(testing::WriteTempFile("cut.zip", good.substr(0, length)));
    ASSERT_FALSE(archive) << "cut at " << length;
    EXPECT_EQ(archive.error().kind, ErrorKind::kFormat) << "cut at " << length;
  }
}

// What one archive must give. A value in `open` means that opening fails with that kind and `read`
// is not looked at; without it the archive opens and `read` is the kind its first entry fails
// with.
struct Refusal {
  const char* file;
  std::optional<ErrorKind> open;  // else opens, and the first read fails
  ErrorKind read = ErrorKind::kInternal;
  // Looked for anywhere in the message, so the wording around it may change.
  const char* message_part = "";
};

TEST(DamageTest, HostileArchivesAreRefused) {
  const Refusal cases[] = {
      // Another name on the same local header is caught by that name.
      {"overlap_shared.zip", ErrorKind::kFormat, {}, "nom de l'en-tête local différent (second)"},
      {"overlap_quoted.zip", ErrorKind::kFormat, {}, "partagées"},
      {"descriptor_bad_crc.zip", ErrorKind::kFormat, {}, "descripteur"},
      {"bad_timestamp.zip", ErrorKind::kFormat, {}, "0x5455"},
      {"zip64_missing.zip", ErrorKind::kFormat, {}, "0x0001"},
      {"offset_near_2_64.zip", ErrorKind::kFormat, {}, "hors de l'archive"},
      {"size_lie.zip", std::nullopt, ErrorKind::kChecksum, "Taille"},
      {"big_cut.zip", std::nullopt, ErrorKind::kFormat, "tronquées"},  // streamed
      {"no_such_archive.zip", ErrorKind::kArchiveMissing, {}, "no_such_archive.zip"},
      {"name_local_only.zip",
       ErrorKind::kFormat,
       {},
       "nom de l'en-tête local différent (safe.txt)"},
      {"name_central_only.zip", ErrorKind::kFormat, {}, "local différent (evil.exe)"},
      {"name_folder.zip", ErrorKind::kFormat, {}, "nom de l'en-tête local différent (dir/)"},
      {"name_longer.zip", ErrorKind::kFormat, {}, "nom de l'en-tête local différent (a.txt)"},
      {"name_shorter.zip", ErrorKind::kFormat, {}, "local différent (a.txt.exe)"},
      {"name_unicode.zip", ErrorKind::kFormat, {}, "nom de l'en-tête local différent (café.txt)"},
  };
  for (const Refusal& c : cases) {
    auto archive = ZipArchive::Open(Fixture(c.file));
    // Tests whether a kind is present, not which one it is.
    if (c.open) {
      ASSERT_FALSE(archive) << c.file;
      EXPECT_EQ(archive.error().kind, *c.open) << c.file;
      EXPECT_NE(archive.error().message.find(c.message_part), std::string::npos)
          << archive.error().message;
      continue;
    }
    ASSERT_TRUE(archive) << c.file << ": " << archive.error().message;
    const ZipEntry& entry = archive->entries().front();
    // Pieces of 7 bytes make the data come out over many reads, so a failure in the middle of an
    // entry is met with part of the data already handed out.
    auto read = ReadEntry(*archive, entry, {}, 7);
    ASSERT_FALSE(read.status) << c.file;
    EXPECT_EQ(read.status.error().kind, c.read) << c.file;
    EXPECT_NE(read.status.error().message.find(c.message_part), std::string::npos);
    // Even a failing entry must not give more bytes than its header declares, since a caller may
    // have made room for just that many.
    EXPECT_LE(read.data.size(), entry.uncompressed_size) << "more than declared";
  }
}

std::filesystem::path Corpus(const char* name) {
  return std::filesystem::path(UNZIP_CORPUS_DIR) / name;
}

// One attempt to read an encrypted entry. A null `entry` takes the archive's first one, and an
// empty `error` means that the password is right and the data reads whole.
struct PasswordCase {
  const char* file;
  const char* entry;
  const char* password;
  std::optional<ErrorKind> error;  // of OpenEntry or Read
};

TEST(DamageTest, PasswordsAreCheckedBeforeAnyData) {
  // The presence of one folder stands for the whole corpus; without it the test is skipped, not
  // failed.
  if (!std::filesystem::exists(Corpus("libzip"))) GTEST_SKIP() << "no corpus";
  const char* traditional = "libarchive/test_read_format_zip_traditional_encryption_data.zip";
  const char* aes = "libarchive/test_read_format_zip_winzip_aes256.zip";
  const PasswordCase cases[] = {
      {traditional, "bar.txt", "12345678", std::nullopt},
      {traditional, "bar.txt", "1234567", ErrorKind::kPassword},
      {traditional, "bar.txt", "", ErrorKind::kPassword},
      {aes, "README", "password", std::nullopt},
      {aes, "README", "passw0rd", ErrorKind::kPassword},
      {aes, "README", "", ErrorKind::kPassword},
      {"zip2/aes_archive.zip", "secret_data_192", "helloworld", std::nullopt},
      {"zip2/aes_archive.zip", "secret_data_128", "hello", ErrorKind::kPassword},
      // Right password, altered data: the authentication code says so.
      {"libzip/hmac-error.zip", nullptr, "1234", ErrorKind::kChecksum},
  };
  for (const PasswordCase& c : cases) {
    auto archive = ZipArchive::Open(Corpus(c.file));
    ASSERT_TRUE(archive) << c.file;
    const ZipEntry* entry =
        c.entry ? testing::FindEntry(*archive, c.entry) : &archive->entries().front();
    ASSERT_NE(entry, nullptr);
    // Without this, an entry wrongly seen as plain could pass the cases that expect success.
    EXPECT_TRUE(entry->encrypted());
    auto read = ReadEntry(*archive, *entry, c.password);
    if (!c.error) {
      EXPECT_TRUE(read.status) << c.file << ": " << read.status.error().message;
      EXPECT_EQ(read.data.size(), entry->uncompressed_size);
    } else {
      ASSERT_FALSE(read.status) << c.file << " with " << c.password;
      EXPECT_EQ(read.status.error().kind, *c.error) << read.status.error().message;
      // A wrong password must be refused before the first byte comes out. A checksum failure is
      // not held to this, as it may show only after data has been read.
      if (*c.error == ErrorKind::kPassword) {
        EXPECT_TRUE(read.data.empty());
      }
    }
  }
}

// Such archives must still open, so that their entries can be listed; the refusal comes entry by
// entry and says what is not supported.
TEST(DamageTest, UnreadableMethodsAreNamed) {
  if (!std::filesystem::exists(Corpus("libzip"))) GTEST_SKIP() << "no corpus";
  const std::pair<const char*, const char*> cases[] = {
      {"yauzl/failure/bogus-compression-method.zip", "(méthode "},
      {"yauzl/failure/strong-encryption.zip", "chiffrement fort"},
  };
  for (const auto& [file, method] : cases) {
    auto archive = ZipArchive::Open(Corpus(file));
    ASSERT_TRUE(archive) << file << ": " << archive.error().message;
    // One refusal with the expected words is enough. It stays false when each entry is supported,
    // so the test then fails as well.
    bool named = false;
    for (const ZipEntry& entry : archive->entries()) {
      Status supported = SupportedMethod(entry);
      if (supported) continue;
      EXPECT_EQ(supported.error().kind, ErrorKind::kUnsupported);
      named = named || supported.error().message.find(method) != std::string::npos;
      // OpenEntry asks SupportedMethod before it turns to decryption, so the password given here
      // plays no part in the refusal.
      auto reader = archive->OpenEntry(entry, "x");
      EXPECT_FALSE(reader);
    }
    EXPECT_TRUE(named) << file;
  }
}

}  // namespace
}  // namespace unzip
