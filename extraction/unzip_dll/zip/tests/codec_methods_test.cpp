// How our own decoders' failures reach the user: each names the entry,
// and a refusal also names the method and the size it refuses.
#include <gtest/gtest.h>

#include "zip/tests/read_all.h"
#include "zip/zip_archive.h"

namespace unzip {
namespace {

// One archive of the fixtures folder with the exact error that reading its first entry must give.
struct Failure {
  const char* archive;
  ErrorKind kind;
  const char* message;
};

// The faults lie in the entry's data, so each archive must open and fail only when the entry is
// opened or read. Messages are compared whole: a change in wording, in the size shown or in the
// entry's name at the end breaks the test. Refusals are kUnsupported and damage is kFormat, which
// keeps "cannot read this" apart from "this is broken".
TEST(CodecMethods, FailuresNameTheEntryAndWhatWasRefused) {
  const Failure failures[] = {
      {"bzip2_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"lzma_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"lzma_bad_prefix.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"lzma_huge_dictionary.zip", ErrorKind::kUnsupported,
       "Dictionnaire trop grand pour LZMA (512 Mio) : text.txt"},
      {"ppmd_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"ppmd_trailing_byte.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"ppmd_size_short.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"ppmd_size_long.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"ppmd_order_1.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"ppmd_freeze.zip", ErrorKind::kUnsupported,
       "PPMd : restauration du modèle par gel non prise en charge : text.txt"},
      {"xz_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"xz_flipped.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
      {"xz_huge_dictionary.zip", ErrorKind::kUnsupported,
       "Dictionnaire trop grand pour xz (4096 Mio) : text.txt"},
      {"shrink_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"reduce_cut.zip", ErrorKind::kFormat, "Données compressées tronquées : text.txt"},
      {"implode_bad_tree.zip", ErrorKind::kFormat, "Données compressées invalides : text.txt"},
  };
  for (const Failure& failure : failures) {
    auto archive = ZipArchive::Open(std::filesystem::path(UNZIP_FIXTURES_DIR) / failure.archive);
    ASSERT_TRUE(archive) << failure.archive;
    // An archive without entries makes at() throw, which fails the test instead of reading past
    // the list.
    auto read = testing::ReadEntry(*archive, archive->entries().at(0));
    // Stops here on an unexpected success, because the lines below ask for an error that would not
    // exist. The failed ASSERT also ends the loop, so later archives are not tried, whereas a
    // failed EXPECT lets them run.
    ASSERT_FALSE(read.status) << failure.archive;
    EXPECT_EQ(read.status.error().kind, failure.kind) << failure.archive;
    EXPECT_EQ(read.status.error().message, failure.message) << failure.archive;
  }
}

}  // namespace
}  // namespace unzip
