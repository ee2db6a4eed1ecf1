// What the reader says about each entry beyond its data: kinds, modes,
// times, ZIP64 counts, the archive comment.
#include <gtest/gtest.h>

#include "zip/tests/read_all.h"
#include "zip/zip_archive.h"
#include "zip/zip_time.h"

namespace unzip {
namespace {

using testing::FindEntry;

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(UNZIP_FIXTURES_DIR) / name;
}

TEST(EntryFieldsTest, KindsModesAndTimes) {
  auto archive = ZipArchive::Open(Fixture("attributes.zip"));
  ASSERT_TRUE(archive) << archive.error().message;

  const ZipEntry* exec = FindEntry(*archive, "exec.sh");
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->host, 3);
  // Octal, as Unix keeps it: 0100000 marks a regular file and 0755 is rwxr-xr-x.
  EXPECT_EQ(exec->unix_mode, 0100755u);
  EXPECT_TRUE(exec->is_text);
  EXPECT_FALSE(exec->is_symlink || exec->is_directory);
  EXPECT_EQ(exec->mtime, 1700000000);  // extended timestamp, over the DOS time
  EXPECT_TRUE(exec->mtime_is_utc);

  const ZipEntry* link = FindEntry(*archive, "link");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->is_symlink);
  // The data of a link entry is the path it points to, not the content of that file.
  EXPECT_EQ(testing::ReadEntry(*archive, *link).data, "exec.sh");

  const ZipEntry* ntfs = FindEntry(*archive, "ntfs.txt");
  ASSERT_NE(ntfs, nullptr);
  EXPECT_EQ(ntfs->unix_mode, 0u);  // not made on Unix
  EXPECT_EQ(ntfs->mtime, 1600000000);
  // NTFS counts time in steps of 100 nanoseconds, so the last two digits are zero.
  EXPECT_EQ(ntfs->mtime_nanoseconds, 123456700u);

  const ZipEntry* dos = FindEntry(*archive, "dos.txt");
  ASSERT_NE(dos, nullptr);
  // DOS times carry no time zone, so the reader must not present them as UTC.
  EXPECT_FALSE(dos->mtime_is_utc);
  EXPECT_EQ(dos->mtime, DosTimeToUnix(dos->dos_date, dos->dos_time));
  // DOS time stores seconds in steps of two: 30 comes back exactly, where an odd second could not.
  DosDateTime parts = SplitDosDateTime(dos->dos_date, dos->dos_time);
  EXPECT_EQ(std::tie(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second),
            std::make_tuple(2024, 5, 17, 13, 45, 30));
  EXPECT_FALSE(dos->is_directory);

  for (const char* folder : {"folder/", "dosdir"}) {  // by name, by attribute
    const ZipEntry* entry = FindEntry(*archive, folder);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->is_directory) << folder;
  }
}

// The classic end record counts entries in 16 bits, at most 65535. A reader that trusted that
// field alone could not reach 70000, and the name of the last entry shows that the list was read
// to its end.
TEST(EntryFieldsTest, MoreEntriesThanTheClassicEndRecordCounts) {
  auto archive = ZipArchive::Open(Fixture("many.zip"));
  ASSERT_TRUE(archive) << archive.error().message;
  ASSERT_EQ(archive->entries().size(), 70000u);
  EXPECT_EQ(archive->entries().back().name, "69999");
  EXPECT_GT(archive->entries().back().local_header_offset, 0xffffu);
}

// The two archives are compared entry by entry, the second having extra bytes in front. The
// offsets the reader gives are positions in the file, so with 100 bytes in front each would be 100
// higher.
TEST(EntryFieldsTest, Zip64FieldsAndBaseOffset) {
  auto plain = ZipArchive::Open(Fixture("zip64.zip"));
  auto stub = ZipArchive::Open(Fixture("zip64_prefix.zip"));
  ASSERT_TRUE(plain && stub);
  EXPECT_EQ(plain->base_offset(), 0u);
  EXPECT_GT(stub->base_offset(), 0u);
  ASSERT_EQ(plain->entries().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const ZipEntry& a = plain->entries()[i];
    const ZipEntry& b = stub->entries()[i];
    // The sizes are 1000, 2000 and 3000, so entries in the wrong order would show.
    EXPECT_EQ(a.uncompressed_size, 1000u * (i + 1));
    EXPECT_EQ(b.local_header_offset, a.local_header_offset + stub->base_offset());
    EXPECT_EQ(MethodName(a), i == 0 ? "Stored" : "Deflated");
  }
}

// The archive sits after a 4 GiB hole: offsets need their 64 bits.
TEST(EntryFieldsTest, OffsetsBeyondFourGibibytes) {
  auto archive = ZipArchive::Open(Fixture("zip64_far.zip"));
  ASSERT_TRUE(archive) << archive.error().message;
  // The hole is already counted in the archive's own offsets, so nothing is to be added to them.
  EXPECT_EQ(archive->base_offset(), 0u);
  for (const ZipEntry& entry : archive->entries()) {
    // 4 << 30 is 4294967296, the first value that 32 bits cannot hold; the 64-bit type keeps the
    // shift itself from overflowing.
    EXPECT_GT(entry.local_header_offset, uint64_t{4} << 30) << entry.name;
  }
}

TEST(EntryFieldsTest, ArchiveComment) {
  auto archive = ZipArchive::Open(Fixture("prefix_junk.zip"));
  ASSERT_TRUE(archive) << archive.error().message;
  EXPECT_EQ(archive->comment(), "archive comment");
}

}  // namespace
}  // namespace unzip
