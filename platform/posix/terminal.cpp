/*
 * Carries the text interface over standard input and output. Text loses its carriage returns, is
 * encoded and flushed; a line read comes back as undecoded bytes. EchoOff is held around such a
 * read and does nothing when standard input has no terminal settings.
 */
#include "platform/posix/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/ansi_text.h"

namespace platform {
namespace {

constexpr int kDefaultColumns = 80;

std::wstring WithoutCarriageReturns(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size());
  for (wchar_t character : text) {
    if (character != L'\r') result += character;
  }
  return result;
}

}  // namespace

void WriteToTerminal(std::wstring_view text) {
  // The library's encoding is UTF-8 here, the terminal's too.
  const std::string bytes = ToLibraryText(WithoutCarriageReturns(text));
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadTerminalLine() {
  std::string line;
  // A last line without a line end still counts; only an end of input with nothing read gives no
  // answer.
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

int TerminalColumns() {
  winsize size{};
  // Some terminals report a width of 0, which also falls back to the default.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

// saved_ is declared before active_, so it is zeroed before tcgetattr fills it; the other order
// would wipe the saved settings.
EchoOff::EchoOff() : active_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
  if (!active_) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSAFLUSH would throw away input typed but not yet read.
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

EchoOff::~EchoOff() {
  if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

}  // namespace platform
