// Archives shaped as fflate's streaming Zip and as zip.js with a password
// at level 0 write them: extracted as other readers do, and their damaged
// variants refused before anything is written.
#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

struct ShapeCase {
  const char* archive;
  std::vector<std::string> answers;  // to the password prompts, then declines
  int32_t expected;
  std::size_t prompts;
  Files extracted;  // when expected is UNZIP_OK
};

class WriterShapesTest : public EngineTest {};

TEST_F(WriterShapesTest, StreamingWritersExtractAndTheirDamageIsRefused) {
  const ShapeCase cases[] = {
      {"fflate.zip",
       {},
       UNZIP_OK,
       0,
       {{"dir", "<dir>"},
        {"dir/deflated.txt", "hello hello hello hello fflate\n"},
        {"stored.bin", "\1\2\3\4\5"},
        {"empty.txt", ""}}},
      // Only empty files are encrypted: nothing to ask a password for.
      {"zipjs-aes-empty.zip",
       {},
       UNZIP_OK,
       0,
       {{"empty.txt", ""}, {"sub", "<dir>"}, {"sub/also-empty.txt", ""}}},
      {"zipjs-zipcrypto.zip",
       {"Sesame-42"},
       UNZIP_OK,
       1,
       {{"empty.txt", ""}, {"full.txt", "some secret text\n"}}},
      {"fflate-descriptor-differs.zip", {}, UNZIP_ERROR_FORMAT, 0, {}},
      {"fflate-local-differs.zip", {}, UNZIP_ERROR_FORMAT, 0, {}},
      {"fflate-local-size-differs.zip", {}, UNZIP_ERROR_FORMAT, 0, {}},
      // Nothing stored, something promised: the right password does not help.
      {"zipjs-aes-empty-sized.zip", {"Sesame-42"}, UNZIP_ERROR_FORMAT, 1, {}},
      {"zipjs-zipcrypto-empty-sized.zip", {"Sesame-42"}, UNZIP_ERROR_FORMAT, 1, {}},
  };
  const Files installed = {{"one.txt", "old"}};
  for (const ShapeCase& c : cases) {
    std::filesystem::remove_all(dest_);
    Install(installed);
    UnzipCall call(std::filesystem::path(UNZIP_WRITER_SHAPES_DIR) / c.archive, dest_);
    call.log.passwords.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(call.Run(), c.expected) << c.archive << ": " << call.log.printed;
    EXPECT_EQ(call.log.password_entries.size(), c.prompts) << c.archive;
    Files expected = installed;
    if (c.expected == UNZIP_OK) expected.insert(c.extracted.begin(), c.extracted.end());
    EXPECT_EQ(Snapshot(dest_), expected) << c.archive;
  }
}

}  // namespace
}  // namespace unzip::testing
