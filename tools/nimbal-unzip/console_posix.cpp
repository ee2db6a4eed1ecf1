#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include "console.h"
#include "environment/secret_wipe.h"
#include "platform/ansi_text.h"
#include "platform/posix/terminal.h"

namespace nimbal_unzip {
namespace {

volatile sig_atomic_t interrupted = 0;
std::atomic<UzpFrontEndStopEntry> stop_hook{nullptr};

constexpr char kSecondInterrupt[] =
    "\nSecond Ctrl-C : arrêt immédiat. La prochaine extraction dans ce dossier finira le "
    "nettoyage.\n";

// Only async-signal-safe calls: the library's stop is one atomic store.
void OnInterrupt(int) {
  if (interrupted == 0) {
    interrupted = 1;
    if (UzpFrontEndStopEntry stop = stop_hook.load()) stop();
    return;
  }
  (void)!write(STDERR_FILENO, kSecondInterrupt, sizeof kSecondInterrupt - 1);
  _exit(130);
}

// Our texts are UTF-8 on this side, the library's encoding here; a CR
// before a line end is dropped since the terminal does not want it.
std::string ForTerminal(std::wstring_view text) {
  std::string bytes = platform::ToLibraryText(text);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

class PosixConsole final : public Console {
 public:
  PosixConsole() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // No SA_RESTART: a prompt waiting for a line gives up at the first Ctrl-C.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
  }

  void Write(std::wstring_view text) override { Put(stdout, ForTerminal(text)); }
  void WriteError(std::wstring_view text) override { Put(stderr, ForTerminal(text)); }

  void ShowProgress(std::wstring_view line) override {
    // Back to the start of the line and clear it, then the new line.
    Put(stdout, "\r\x1b[K" + ForTerminal(line));
  }

  bool OutputIsTerminal() const override { return isatty(STDOUT_FILENO) == 1; }
  bool InputIsTerminal() const override { return isatty(STDIN_FILENO) == 1; }

  std::optional<std::wstring> ReadLine(std::wstring_view prompt, bool masked) override {
    std::string line;
    line.reserve(256);  // an ordinary line is never moved, leaving a copy behind
    bool got;
    if (masked) {
      platform::EchoOff echo_off;  // before the prompt, so no typed character shows
      Put(stderr, ForTerminal(prompt));
      got = static_cast<bool>(std::getline(std::cin, line));
      Put(stderr, "\n");
    } else {
      Put(stderr, ForTerminal(prompt));
      got = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!got) return std::nullopt;
    std::wstring answer = platform::FromLibraryText(line);
    unzip::WipeSecret(line);
    return answer;
  }

  bool Interrupted() const override { return interrupted != 0; }
  void SetStopHook(UzpFrontEndStopEntry hook) override { stop_hook = hook; }

 private:
  static void Put(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
  }
};

}  // namespace

std::unique_ptr<Console> MakeProcessConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace nimbal_unzip
