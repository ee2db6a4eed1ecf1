// The Linux terminal layer: the existence test on a real folder, the start
// of a program, and boxes and prompts with no terminal on standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/failure.h"
#include "platform/file_search.h"
#include "platform/message_box.h"
#include "platform/password_dialog.h"
#include "platform/process_start.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = (fs::temp_directory_path() / "nimbal-ui-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  void File(const std::string& name, const std::string& content = "x") const {
    std::ofstream(path_ / name) << content;
  }

 private:
  fs::path path_;
};

TEST(FindOrdinaryFile, ThreeOutcomesOnARealFolder) {
  TemporaryFolder folder;
  folder.File("update 1.zip");
  folder.File(".hidden.zip");
  folder.File("plain[1].zip");
  folder.File("read-only.zip");
  fs::permissions(folder.Path() / "read-only.zip", fs::perms::owner_read);
  fs::create_directory(folder.Path() / "folder.zip");
  fs::create_directory(folder.Path() / "only-folders");
  fs::create_directory(folder.Path() / "only-folders" / "a.zip");
  fs::create_directory(folder.Path() / "only-hidden");
  std::ofstream(folder.Path() / "only-hidden" / ".a.zip") << "x";

  struct Case {
    std::string pattern;
    FileSearchOutcome expected;
  };
  const std::string too_long(300, 'n');
  const Case cases[] = {
      {"update 1.zip", FileSearchOutcome::kFound},
      {"read-only.zip", FileSearchOutcome::kFound},
      {"update ?.zip", FileSearchOutcome::kFound},
      {"*.zip", FileSearchOutcome::kFound},
      {"plain[1].zip", FileSearchOutcome::kFound},  // brackets are no wildcards
      {"plain1.zip", FileSearchOutcome::kNotFound},
      {"update 1.zip ", FileSearchOutcome::kNotFound},  // a trailing blank is part of the name
      {"\"update 1.zip\"", FileSearchOutcome::kNotFound},
      {"folder.zip", FileSearchOutcome::kNotFound},
      {".hidden.zip", FileSearchOutcome::kNotFound},
      {"only-folders/*", FileSearchOutcome::kNotFound},
      {"only-hidden/.*", FileSearchOutcome::kNotFound},
      {"missing/update 1.zip", FileSearchOutcome::kNotFound},
      {"missing/*.zip", FileSearchOutcome::kNotFound},
      {"update 1.zip/x", FileSearchOutcome::kNotFound},
      {too_long + ".zip", FileSearchOutcome::kFailed},
      {too_long + "/*.zip", FileSearchOutcome::kFailed},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.pattern);
    const std::string path = (folder.Path() / row.pattern).string();
    EXPECT_EQ(FindOrdinaryFile(std::wstring(path.begin(), path.end())), row.expected);
  }
}

std::wstring Wide(const fs::path& path) { return path.wstring(); }

TEST(StartMaximized, StartsTheProgramWithoutWaitingAndWithoutArguments) {
  TemporaryFolder folder;
  const fs::path program = folder.Path() / "Tarvo_Nimbal.exe";
  const fs::path record = folder.Path() / "started";
  folder.File("Tarvo_Nimbal.exe", "#!/bin/sh\nsleep 1\necho \"$#\" > '" + record.string() +
                                      ".tmp'\nmv '" + record.string() + ".tmp' '" +
                                      record.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);

  StartMaximized(Wide(program));
  EXPECT_FALSE(fs::exists(record)) << "the installer waited for the program";
  for (int tries = 0; tries < 100 && !fs::exists(record); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(record));
  std::string arguments;
  std::ifstream(record) >> arguments;
  EXPECT_EQ(arguments, "0");
}

TEST(StartMaximized, MissingOrNotStartableProgramIsAFailure) {
  TemporaryFolder folder;
  try {
    StartMaximized(Wide(folder.Path() / "Tarvo_Nimbal.exe"));
    ADD_FAILURE() << "a missing program started";
  } catch (const nimbal::Failure& failure) {
    EXPECT_EQ(failure.Number(), nimbal::kFileNotFoundFailure);
  }
  folder.File("Tarvo_Nimbal.exe", "not a program");
  fs::permissions(folder.Path() / "Tarvo_Nimbal.exe", fs::perms::owner_read);
  EXPECT_THROW(StartMaximized(Wide(folder.Path() / "Tarvo_Nimbal.exe")), nimbal::Failure);
}

class WithoutTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
  }
};

TEST_F(WithoutTerminal, MessageBoxPrintsTitleIconAndTextAndGoesOn) {
  ::testing::internal::CaptureStdout();
  ShowMessageBox({.text = L"Première ligne\r\n\r\nfin",
                  .title = L"Tools Ostrel Animateur",
                  .icon = MessageBoxIcon::kError,
                  .set_foreground = true});
  ShowMessageBox({.text = L"", .title = L"Tarvo_Nimbal_Unzip"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Tools Ostrel Animateur] (erreur)\nPremière ligne\n\nfin\n"
            "[Tarvo_Nimbal_Unzip]\n\n");
}

TEST_F(WithoutTerminal, PasswordPromptIsCancelled) {
  EXPECT_EQ(ShowPasswordDialog({.text = L"Saisissez le mot de passe", .title = L"t"}), L"");
}

}  // namespace
}  // namespace platform
