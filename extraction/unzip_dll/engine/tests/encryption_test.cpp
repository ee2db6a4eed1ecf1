// Encrypted archives made by 7-Zip: the password callback, its retries and
// refusals. Passwords never reach the messages.
#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kPassword = "Sesame-42";

// `prompts` is the number of times the password callback must be called in the whole run, not per
// entry.
struct PasswordCase {
  const char* label;
  std::vector<std::string> answers;  // then declines
  bool with_callback;
  int32_t expected;
  std::size_t prompts;
};

// The parameter is the archive's file name, so each test runs once per encryption method.
class EncryptedTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EncryptedTest, PasswordsAreAskedRetriedAndRefused) {
  std::filesystem::path archive = std::filesystem::path(UNZIP_ENCRYPTED_DIR) / GetParam();
  // Two encrypted entries, so that one prompt in the first case proves the password is reused for
  // the second. two.txt holds 50 lines of 14 bytes, 700 in all.
  const Files done = {{"one.txt", "first secret\n"}, {"two.txt", [] {
                                                        std::string text;
                                                        for (int i = 0; i < 50; ++i)
                                                          text += "second secret\n";
                                                        return Content(text);
                                                      }()}};
  // In the third case the right password waits as a fourth answer: the run must give up after
  // three and not reach it.
  const PasswordCase cases[] = {
      {"right at once, asked once", {kPassword}, true, UNZIP_OK, 1},
      {"wrong then right", {"nope", kPassword}, true, UNZIP_OK, 2},
      {"wrong three times", {"a", "b", "c", kPassword}, true, UNZIP_ERROR_PASSWORD, 3},
      {"declined", {}, true, UNZIP_ERROR_PASSWORD, 1},
      {"no callback", {}, false, UNZIP_ERROR_PASSWORD, 0},
  };
  for (const PasswordCase& c : cases) {
    // Every case starts from an old one.txt, which a refused run must leave as it was, without
    // adding two.txt.
    std::filesystem::remove_all(dest_);
    Install({{"one.txt", "old"}});
    UnzipCall call(archive, dest_);
    call.log.passwords.assign(c.answers.begin(), c.answers.end());
    call.with_password_callback = c.with_callback;
    EXPECT_EQ(call.Run(), c.expected) << c.label << ": " << call.log.printed;
    EXPECT_EQ(call.log.password_entries.size(), c.prompts) << c.label;
    const Files unchanged = {{"one.txt", "old"}};
    EXPECT_EQ(Snapshot(dest_), c.expected == UNZIP_OK ? done : unchanged) << c.label;
    EXPECT_EQ(call.log.printed.find(kPassword), std::string::npos) << c.label;
    EXPECT_TRUE(call.log.buffer_sizes_ok);
  }
}

TEST_P(EncryptedTest, ListingFlagsEncryptedEntries) {
  UnzipCall call(std::filesystem::path(UNZIP_ENCRYPTED_DIR) / GetParam(), dest_);
  // Listing must work without a password, so no callback may be made.
  call.options.ExtractList = 1;
  ASSERT_EQ(call.Run(), UNZIP_OK);
  ASSERT_EQ(call.log.listed.size(), 2u);
  EXPECT_EQ(call.log.listed[0].encrypted, 1);
  EXPECT_TRUE(call.log.password_entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EncryptedTest, ::testing::Values("zipcrypto.zip", "aes256.zip"), [](const auto& info) {
      // Drops the extension, because a dot is not allowed in a googletest parameter name:
      // "aes256.zip" gives "aes256".
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

}  // namespace
}  // namespace unzip::testing
