// Opening the archive file: each refusal says why, and an open file keeps
// reading through moves of its owner.
#include "environment/input_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace unzip {
namespace {

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / "unzip-input-file-tests";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "folder");
    std::ofstream(root_ / "ten.bin", std::ios::binary) << "0123456789";
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
#endif
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(InputFileTest, ARefusalNamesThePathAndWhy) {
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  const Case cases[] = {
      {root_ / "missing.zip", "fichier introuvable"},
      {root_ / "folder", "c'est un dossier"},
#ifndef _WIN32
      {"/dev/null", "ce n'est pas un fichier"},
      {root_ / "pipe", "ce n'est pas un fichier"},
#endif
  };
  for (const Case& c : cases) {
    auto file = InputFile::Open(c.path);
    ASSERT_FALSE(file.ok()) << PathText(c.path);
    EXPECT_EQ(file.error().kind, ErrorKind::kArchiveMissing);
    const std::string& message = file.error().message;
    EXPECT_NE(message.find(PathText(c.path)), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST_F(InputFileTest, KeepsReadingAfterItsOwnerMoves) {
  auto opened = InputFile::Open(root_ / "ten.bin");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  std::unique_ptr<InputFile> owner = std::move(opened).value();
  {
    std::unique_ptr<InputFile> moved(std::move(owner));
    owner = std::move(moved);
  }
  const InputFile& file = *owner;
  EXPECT_EQ(file.size(), 10u);
  std::array<uint8_t, 4> bytes{};
  auto got = file.ReadAt(8, bytes);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(*got, 2u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "89");
  Status short_read = file.ReadExactlyAt(8, bytes);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().kind, ErrorKind::kFormat);
}

}  // namespace
}  // namespace unzip
