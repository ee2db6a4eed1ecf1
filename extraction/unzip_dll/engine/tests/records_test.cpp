// The two entries given bad or odd records: an error code, never a crash.
#include <cstring>

#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

// The call sees a record one byte too short, then one of exactly the right size in the same
// memory. The 0xa5 filling turns a stray write into a changed byte, inside the record after a
// refusal and past its end after a success.
TEST(UzpVersion2, FillsOnlyARecordLongEnough) {
  EXPECT_NE(UzpVersion2(nullptr), UNZIP_OK);

  // Room for the record and a guard after it.
  unsigned char memory[UNZIP_VERSION_RECORD_SIZE + 16];
  std::memset(memory, 0xa5, sizeof memory);
  auto* record = reinterpret_cast<UnzipVersionRecord*>(memory);
  record->length = UNZIP_VERSION_RECORD_SIZE - 1;
  EXPECT_NE(UzpVersion2(record), UNZIP_OK);
  // From byte 4 on, because the test itself has just written the four bytes of length.
  for (std::size_t i = 4; i < sizeof memory; ++i) ASSERT_EQ(memory[i], 0xa5) << i;

  record->length = UNZIP_VERSION_RECORD_SIZE;
  EXPECT_EQ(UzpVersion2(record), UNZIP_OK);
  EXPECT_EQ(record->length, static_cast<uint32_t>(UNZIP_VERSION_RECORD_SIZE));
  EXPECT_GE(record->library_version.major, 1);
  // A zero byte within the field's own size means the text can be read as a C string without
  // running into the next field.
  EXPECT_NE(std::memchr(record->zlib_text, 0, sizeof record->zlib_text), nullptr);
  EXPECT_NE(std::memchr(record->date_text, 0, sizeof record->date_text), nullptr);
  for (std::size_t i = UNZIP_VERSION_RECORD_SIZE; i < sizeof memory; ++i)
    ASSERT_EQ(memory[i], 0xa5) << i;
}

// Each refused call spoils one argument of a call that would otherwise do; the last one, with the
// same options and callbacks, shows that the rest was good.
TEST_F(EngineTest, BadRecordsAreRefusedWithTheArgumentsCode) {
  std::filesystem::path archive = Archive({File("a.txt", "x")});
  UnzipCall call(archive, dest_);
  std::string archive_text = std::string(reinterpret_cast<const char*>(archive.u8string().c_str()));
  std::string dest_text = std::string(reinterpret_cast<const char*>(dest_.u8string().c_str()));
  UnzipOptionRecord options{};
  options.ZipFileName = archive_text.data();
  options.ExtractDir = dest_text.data();
  options.OverWriteFiles = 1;
  UnzipCallbackRecord callbacks{};
  UnzipNameList empty{};
  // Left zeroed, so a count of 1 promises a name whose pointer is null.
  UnzipNameList one_null{};
  char pattern[] = "*";
  UnzipNameList one{};
  one.names[0] = pattern;

  EXPECT_EQ(Wiz_SingleEntryUnzip(0, &empty, 0, &empty, nullptr, &callbacks), UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(Wiz_SingleEntryUnzip(0, &empty, 0, &empty, &options, nullptr), UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(Wiz_SingleEntryUnzip(-1, &empty, 0, &empty, &options, &callbacks),
            UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(Wiz_SingleEntryUnzip(0, &empty, 101, &empty, &options, &callbacks),
            UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(Wiz_SingleEntryUnzip(1, nullptr, 0, &empty, &options, &callbacks),
            UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(Wiz_SingleEntryUnzip(0, &empty, 1, &one_null, &options, &callbacks),
            UNZIP_ERROR_ARGUMENTS);
  // A copy, so that options keeps its archive name for the call that must succeed.
  UnzipOptionRecord no_archive = options;
  no_archive.ZipFileName = nullptr;
  EXPECT_EQ(Wiz_SingleEntryUnzip(0, &empty, 0, &empty, &no_archive, &callbacks),
            UNZIP_ERROR_ARGUMENTS);
  EXPECT_FALSE(std::filesystem::exists(dest_));

  // Null lists with counts of 0, and every callback slot null: fine.
  EXPECT_EQ(Wiz_SingleEntryUnzip(1, &one, 0, nullptr, &options, &callbacks), UNZIP_OK);
  EXPECT_EQ(ReadFile(dest_ / "a.txt"), "x");
}

TEST_F(EngineTest, ArchivesThatCannotBeReadGetTheirOwnCodes) {
  // 200 bytes could hold the 22-byte record that ends a zip, so the content is what gets refused,
  // not the length.
  WriteFile(work_ / "text.zip", std::string(200, 'x'));
  std::string truncated = BuildZip({File("a.txt", std::string(500, 'a'))});
  // The end record of a zip without a comment takes 22 bytes: cutting 30 removes it whole.
  WriteFile(work_ / "cut.zip", truncated.substr(0, truncated.size() - 30));
  struct Case {
    const char* file;
    int32_t expected;
  };
  for (const Case& c :
       {Case{"missing.zip", UNZIP_ERROR_ARCHIVE_MISSING}, Case{"text.zip", UNZIP_ERROR_FORMAT},
        Case{"cut.zip", UNZIP_ERROR_FORMAT}}) {
    UnzipCall call(work_ / c.file, dest_);
    call.options.MessageLevel = 0;
    EXPECT_EQ(call.Run(), c.expected) << c.file;
    EXPECT_FALSE(call.log.printed.empty()) << "errors are shown at every level";
    EXPECT_TRUE(call.log.printed.ends_with("\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dest_));
  }
}

}  // namespace
}  // namespace unzip::testing
