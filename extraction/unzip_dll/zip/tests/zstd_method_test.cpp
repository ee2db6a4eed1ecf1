// Zstandard entries through the reader: a window beyond what we allocate is
// refused by name and size, with the entry's name; the archives that read
// are in the Zstd archive table.
#include <gtest/gtest.h>

#include "zip/tests/read_all.h"

namespace unzip::testing {
namespace {

TEST(ZstdMethodTest, AWindowAbove256MiBIsRefusedByName) {
  auto archive = ZipArchive::Open(UNZIP_ZSTD_ZIPS_DIR "/zstd-window-512m.zip");
  ASSERT_TRUE(archive) << archive.error().message;
  const ZipEntry* entry = FindEntry(*archive, "huge.txt");
  ASSERT_NE(entry, nullptr);
  ReadOutcome read = ReadEntry(*archive, *entry);
  ASSERT_FALSE(read.status);
  EXPECT_EQ(read.status.error().kind, ErrorKind::kUnsupported);
  EXPECT_EQ(read.status.error().message,
            "Zstandard : fenêtre de 536870912 octets, au-delà de la limite de 256 Mio : huge.txt");
  EXPECT_TRUE(read.data.empty());
}

}  // namespace
}  // namespace unzip::testing
