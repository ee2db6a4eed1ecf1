#pragma once
// The terminal that stands in for the window system on Linux: what the
// installer shows goes to standard output, answers come from standard input
// when it is a terminal.
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes `text` (line breaks as CR LF or LF) and flushes it at once, so
// that it comes out in order with what a started program prints.
void WriteToTerminal(std::wstring_view text);

bool InputIsTerminal();

// One line typed by the user, without its line end; nothing at end of input.
std::optional<std::string> ReadTerminalLine();

// Width of the terminal in columns, 80 when the output is no terminal.
int TerminalColumns();

// Standard input's echo off for the life of the object, back on even when
// reading fails. What was typed before is kept: the answer may already be
// waiting when the prompt shows.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_;
};

}  // namespace platform
