#pragma once
// The terminal that stands in for the window system on Linux: what the
// installer shows goes to standard output, answers come from standard input
// when it is a terminal.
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

}  // namespace platform
