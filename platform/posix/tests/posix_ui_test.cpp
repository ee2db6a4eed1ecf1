// The Linux terminal layer: the existence test on a real folder, the start
// of a program, and boxes and prompts with no terminal on standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ansi_text.h"
#include "platform/failure.h"
#include "platform/file_search.h"
#include "platform/message_box.h"
#include "platform/password_dialog.h"
#include "platform/process_start.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all its content when the object goes, also after a
// failed ASSERT.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = (fs::temp_directory_path() / "nimbal-ui-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer of `name`.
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
  // The pattern ".*" matches ".", ".." and ".a.zip" here, and the search must refuse all three for
  // their leading dot.
  fs::create_directory(folder.Path() / "only-hidden");
  std::ofstream(folder.Path() / "only-hidden" / ".a.zip") << "x";

  struct Case {
    std::string pattern;
    FileSearchOutcome expected;
  };
  // Longer than the 255 bytes that usual Linux file systems allow in a name. The error is then
  // "name too long" rather than "no such file", so the search counts as failed, both for a literal
  // name and for a folder before a wildcard.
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
    // The names in the table are ASCII, so widening them byte by byte gives the right characters.
    EXPECT_EQ(FindOrdinaryFile(std::wstring(path.begin(), path.end())), row.expected);
  }
}

std::wstring Wide(const fs::path& path) { return path.wstring(); }

TEST(StartMaximized, StartsTheProgramWithoutWaitingAndWithoutArguments) {
  TemporaryFolder folder;
  const fs::path program = folder.Path() / "Tarvo_Nimbal.exe";
  const fs::path record = folder.Path() / "started";
  // The script sleeps first, so a call that waited for it would find the record already there. It
  // writes its argument count to a temporary name and then renames it, so the test cannot read a
  // half-written record.
  folder.File("Tarvo_Nimbal.exe", "#!/bin/sh\nsleep 1\necho \"$#\" > '" + record.string() +
                                      ".tmp'\nmv '" + record.string() + ".tmp' '" +
                                      record.string() + "'\n");
  // Without the execute permission the script could not be started.
  fs::permissions(program, fs::perms::owner_all);

  StartMaximized(Wide(program));
  EXPECT_FALSE(fs::exists(record)) << "the installer waited for the program";
  // Up to 100 waits of 50 ms: about five seconds for a script that needs about one.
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
  // The file now exists but has no execute permission, so the start fails for another reason than
  // a missing file; the test asks only for a Failure, whatever its number.
  folder.File("Tarvo_Nimbal.exe", "not a program");
  fs::permissions(folder.Path() / "Tarvo_Nimbal.exe", fs::perms::owner_read);
  EXPECT_THROW(StartMaximized(Wide(folder.Path() / "Tarvo_Nimbal.exe")), nimbal::Failure);
}

class WithoutTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a real terminal the message box would wait for Enter. Skipping in SetUp keeps the test
    // body from running.
    if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
  }
};

TEST_F(WithoutTerminal, MessageBoxPrintsTitleIconAndTextAndGoesOn) {
  ::testing::internal::CaptureStdout();
  // The CR LF pairs must come out as LF alone, and set_foreground must leave no trace in the
  // output.
  ShowMessageBox({.text = L"Première ligne\r\n\r\nfin",
                  .title = L"Tools Ostrel Animateur",
                  .icon = MessageBoxIcon::kError,
                  .set_foreground = true});
  // The icon defaults to kNone, so no tag follows the title, and the empty text still takes a
  // line.
  ShowMessageBox({.text = L"", .title = L"Tarvo_Nimbal_Unzip"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Tools Ostrel Animateur] (erreur)\nPremière ligne\n\nfin\n"
            "[Tarvo_Nimbal_Unzip]\n\n");
}

TEST_F(WithoutTerminal, PasswordPromptIsCancelled) {
  // Without a terminal the dialog returns before it writes or reads anything.
  EXPECT_EQ(ShowPasswordDialog({.text = L"Saisissez le mot de passe", .title = L"t"}), L"");
}

// The prompt in a child whose standard input and output are a
// pseudo-terminal. `before` is typed before the prompt shows, `after` once
// it has shown. Gives the answer and what the terminal showed.
struct TerminalPrompt {
  std::string answer;
  std::string shown;
};

// Reads what the terminal shows until `until` appears or the child closes
// it; false when nothing came for ten seconds (a prompt still waiting).
bool ReadShown(int master, std::string& shown, const std::string& until) {
  char buffer[256];
  // An empty `until` means reading to the end. The search covers all the text gathered so far,
  // since the awaited words may be split between two reads.
  while (until.empty() || shown.find(until) == std::string::npos) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) return false;
    const ssize_t got = read(master, buffer, sizeof buffer);
    // On Linux, reading the master side fails once the last holder of the terminal side has closed
    // it. That is the expected end when `until` is empty, and a failure when a text was still
    // awaited.
    if (got <= 0) return until.empty();
    shown.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

TerminalPrompt PromptOnTerminal(const std::string& before, const std::string& after) {
  int master = -1, terminal = -1, answer_pipe[2];
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0 || pipe(answer_pipe) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  // Written before the fork, so the input is already queued when the child turns the echo off;
  // discarding pending input there would lose it.
  EXPECT_EQ(write(master, before.data(), before.size()), static_cast<ssize_t>(before.size()));
  const pid_t child = fork();
  if (child == 0) {
    // The dialog tests standard input for a terminal, so the child's must be the pseudo-terminal.
    // The answer travels by a separate pipe and does not mix with what is shown.
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    const std::string answer =
        ToLibraryText(ShowPasswordDialog({.text = L"Saisissez le mot de passe", .title = L"t"}));
    (void)!write(answer_pipe[1], answer.data(), answer.size());
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    _exit(0);
  }
  // The parent must drop its own copies of both ends: with them open, neither the master nor the
  // answer pipe would ever report the end of the child's output.
  close(terminal);
  close(answer_pipe[1]);
  TerminalPrompt result;
  // The echo is turned off before the prompt is written, so once the prompt has been seen, what is
  // typed next must not show.
  const bool prompted = ReadShown(master, result.shown, "mot de passe: ");
  EXPECT_TRUE(prompted) << "no prompt; shown: " << result.shown;
  EXPECT_EQ(write(master, after.data(), after.size()), static_cast<ssize_t>(after.size()));
  if (!ReadShown(master, result.shown, "")) {
    ADD_FAILURE() << "the prompt still waits; shown: " << result.shown;
    // Ending the child closes its end of the pipe; without this the read loop below would block.
    kill(child, SIGKILL);
  }
  char buffer[256];
  for (ssize_t got; (got = read(answer_pipe[0], buffer, sizeof buffer)) > 0;)
    result.answer.append(buffer, static_cast<size_t>(got));
  waitpid(child, nullptr, 0);
  close(answer_pipe[0]);
  close(master);
  return result;
}

TEST(PasswordPromptOnTerminal, KeepsWhatWasTypedAheadAndEchoesNothingTypedAtThePrompt) {
  // The bytes are "déjà" in UTF-8, so the answer also checks the decoding and encoding of two-byte
  // characters. What was shown is not compared, since the terminal may echo input typed before the
  // prompt.
  const TerminalPrompt ahead = PromptOnTerminal("d\xC3\xA9j\xC3\xA0\n", "");
  EXPECT_EQ(ahead.answer, "d\xC3\xA9j\xC3\xA0");

  const TerminalPrompt typed = PromptOnTerminal("", "secret\n");
  EXPECT_EQ(typed.answer, "secret");
  EXPECT_EQ(typed.shown.find("secret"), std::string::npos) << typed.shown;
  // The terminal turns LF into CR LF on output. The only line break is the one the dialog writes
  // after reading, because the typed one is not echoed.
  EXPECT_EQ(typed.shown, "[t] Saisissez le mot de passe: \r\n");
}

}  // namespace
}  // namespace platform
