// Opening the archive file: each refusal says why, and an open file keeps
// reading through moves of its owner.
#include "environment/input_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    // Ten known bytes, each equal to its offset as a digit, so a read shows where it started.
    std::ofstream(root_ / "ten.bin", std::ios::binary) << "0123456789";
#ifndef _WIN32
    // Nothing writes to this pipe. An ordinary blocking open for reading would wait for a writer,
    // so the refusal test also shows that Open returns.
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
  // A folder and the special files exist and could be opened by the system, so they need a refusal
  // of their own with a reason distinct from a missing file.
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
    // Ownership goes to `moved` and back, and `moved` is then destroyed empty. The file must stay
    // open through this, since just the pointer changes hands.
    std::unique_ptr<InputFile> moved(std::move(owner));
    owner = std::move(moved);
  }
  const InputFile& file = *owner;
  EXPECT_EQ(file.size(), 10u);
  std::array<uint8_t, 4> bytes{};
  auto got = file.ReadAt(8, bytes);
  ASSERT_TRUE(got.ok()) << got.error().message;
  // Four bytes asked for at offset 8 of 10 leave two to read: ReadAt reports the short count as a
  // success.
  EXPECT_EQ(*got, 2u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "89");
  // The same range through ReadExactlyAt is an error, of kind kFormat, because two of the four
  // bytes are missing.
  Status short_read = file.ReadExactlyAt(8, bytes);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().kind, ErrorKind::kFormat);
}

// The staging threads read one open archive at once: each read is at its
// own offset, whatever the others do meanwhile.
TEST_F(InputFileTest, ReadsFromSeveralThreadsEachAtItsOwnOffset) {
  std::string content;
  for (int i = 0; i < 4096; ++i) content += static_cast<char>('a' + i % 26);
  std::ofstream(root_ / "letters.bin", std::ios::binary) << content;
  auto opened = InputFile::Open(root_ / "letters.bin");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  const InputFile& file = **opened;
  constexpr int kThreads = 4;
  // Each thread counts its mismatches in its own slot, so no lock is needed; the counts are read
  // after the joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t)
    readers.emplace_back([&, t] {
      std::array<uint8_t, 7> bytes{};
      // Thread t reads at t, t + 13, t + 26 and so on, so the threads work through the whole file
      // side by side at different offsets.
      for (std::size_t offset = static_cast<std::size_t>(t); offset < content.size();
           offset += 13) {
        auto got = file.ReadAt(offset, bytes);
        // Near the end fewer than seven bytes may remain: thread 0 finishes at offset 4095, where
        // one byte is expected.
        std::size_t expected = std::min(bytes.size(), content.size() - offset);
        if (!got.ok() || *got != expected ||
            std::string(bytes.begin(), bytes.begin() + expected) !=
                content.substr(offset, expected))
          ++wrong[t];
      }
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace unzip
