#include <windows.h>

#include "platform/command_line.h"
#include "platform/windows/argument_text.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring ArgumentTextOf(std::wstring_view command_line) {
  size_t at = 0;
  // The program's name ends where the C runtime would end argv[0]: at the
  // closing quote when it starts with one, else at the first blank.
  if (!command_line.empty() && command_line.front() == L'"') {
    const size_t closing = command_line.find(L'"', 1);
    at = closing == std::wstring_view::npos ? command_line.size() : closing + 1;
  } else {
    while (at < command_line.size() && !IsBlank(command_line[at])) ++at;
  }
  while (at < command_line.size() && IsBlank(command_line[at])) ++at;
  return std::wstring(command_line.substr(at));
}

std::wstring CommandLineArguments() {
  const wchar_t* raw = GetCommandLineW();
  return ArgumentTextOf(raw == nullptr ? std::wstring_view() : std::wstring_view(raw));
}

}  // namespace platform
