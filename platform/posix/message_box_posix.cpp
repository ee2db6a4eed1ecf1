// A message box on the terminal: its title, its icon and its text; with a
// terminal on standard input it waits for Enter, otherwise it goes on.
#include "platform/message_box.h"
#include "platform/posix/terminal.h"

namespace platform {
namespace {

std::wstring IconTag(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kInformation:
      return L" (information)";
    case MessageBoxIcon::kError:
      return L" (erreur)";
    case MessageBoxIcon::kNone:
      break;
  }
  return L"";
}

}  // namespace

void ShowMessageBox(const MessageBoxRequest& request) {
  WriteToTerminal(L"[" + request.title + L"]" + IconTag(request.icon) + L"\n" + request.text +
                  L"\n");
  if (!InputIsTerminal()) return;
  WriteToTerminal(L"[OK: Entrée] ");
  (void)ReadTerminalLine();
}

}  // namespace platform
