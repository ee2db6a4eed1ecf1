// The password prompt on the terminal: the text, then a line read with the
// echo turned off. Without a terminal on standard input the prompt counts
// as cancelled.
#include "platform/ansi_text.h"
#include "platform/password_dialog.h"
#include "platform/posix/terminal.h"

namespace platform {

std::wstring ShowPasswordDialog(const PasswordPromptRequest& request) {
  if (!InputIsTerminal()) return L"";
  std::optional<std::string> line;
  {
    EchoOff echo_off;  // before the prompt, so no typed character shows
    WriteToTerminal(L"[" + request.title + L"] " + request.text + L": ");
    line = ReadTerminalLine();
  }
  WriteToTerminal(L"\n");
  return line ? FromLibraryText(*line) : L"";
}

}  // namespace platform
