/*
 * Writes small files into the test's temporary folder and reads them back with ReadPasswordFile,
 * checking the line it returns, what is left in that string's storage and the refusal of a missing
 * file. Every test shares one path, which each write truncates and TearDown removes.
 */
#include "password_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace nimbal_unzip {
namespace {

class PasswordFileTest : public ::testing::Test {
 protected:
  // The password file holding `content`; its path.
  std::wstring Write(const std::string& content) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path reaches ReadPasswordFile.
    std::ofstream(path_, std::ios::binary) << content;
    return path_.wstring();
  }
  // Removing a file that was never written is not an error, which the missing-file test relies on.
  void TearDown() override { std::filesystem::remove(path_); }

  std::filesystem::path path_ =
      std::filesystem::path(::testing::TempDir()) / "nimbal-unzip-password.txt";
};

TEST_F(PasswordFileTest, TheFirstLineWithoutByteOrderMark) {
  const std::string long_password(300, 'p');  // grows the line several times
  // A carriage return is dropped before a line feed and also at the very end of the file. An empty
  // file and an empty first line both succeed with an empty password, so success does not mean
  // that there is one.
  const struct {
    std::string content;
    std::string line;
  } cases[] = {
      {"secret\nsecond line", "secret"},
      {"\xEF\xBB\xBFsecret\r\n", "secret"},
      {"no line end", "no line end"},
      {"\nsecret", ""},
      {"", ""},
      {"mot de passe \xC3\xA9t\xC3\xA9\r", "mot de passe \xC3\xA9t\xC3\xA9"},
      {long_password + "\n" + long_password, long_password},
  };
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(ReadPasswordFile(Write(c.content), line)) << c.content;
    EXPECT_EQ(line, c.line) << c.content;
  }
}

// The mark and the rest of the file were in the line's storage once: none
// of it is left beyond the value.
TEST_F(PasswordFileTest, NothingOfTheFileStaysInTheSpareCapacity) {
  // One password is short enough for the string's internal buffer in common libraries, the other
  // needs the heap, so both kinds of storage are examined.
  for (const std::string password :
       {"short", "a password long enough to live outside the string"}) {
    std::string line;
    ASSERT_TRUE(ReadPasswordFile(Write("\xEF\xBB\xBF" + password + "\nmore of the file"), line));
    ASSERT_EQ(line, password);
    const std::string storage(line.data(), line.capacity());
    EXPECT_EQ(storage.substr(line.size()), std::string(line.capacity() - line.size(), '\0'))
        << password;
  }
}

TEST_F(PasswordFileTest, AMissingFileIsRefused) {
  std::string line;
  EXPECT_FALSE(ReadPasswordFile(path_.wstring() + L".absent", line));
  EXPECT_TRUE(line.empty());
}

}  // namespace
}  // namespace nimbal_unzip
