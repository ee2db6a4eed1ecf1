// The password prompt on the terminal: the text, then a line read with the
// echo turned off. Without a terminal on standard input the prompt counts
// as cancelled.
#include <termios.h>
#include <unistd.h>

#include "platform/ansi_text.h"
#include "platform/password_dialog.h"
#include "platform/posix/terminal.h"

namespace platform {
namespace {

// Turns the echo off for its lifetime, even when reading fails.
class EchoOff {
 public:
  EchoOff() : saved_ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!saved_ok_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (saved_ok_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool saved_ok_;
};

}  // namespace

std::wstring ShowPasswordDialog(const PasswordPromptRequest& request) {
  if (!InputIsTerminal()) return L"";
  WriteToTerminal(L"[" + request.title + L"] " + request.text + L": ");
  std::optional<std::string> line;
  {
    EchoOff echo_off;
    line = ReadTerminalLine();
  }
  WriteToTerminal(L"\n");
  return line ? FromLibraryText(*line) : L"";
}

}  // namespace platform
