#include <windows.h>

#include "platform/message_box.h"
#include "platform/windows/ui_failure.h"

namespace platform {
namespace {

UINT IconFlag(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kInformation:
      return MB_ICONINFORMATION;
    case MessageBoxIcon::kError:
      return MB_ICONERROR;
    case MessageBoxIcon::kNone:
      break;
  }
  return 0;
}

}  // namespace

void ShowMessageBox(const MessageBoxRequest& request) {
  // No owner window: MB_TASKMODAL disables every window of the thread (the
  // banner included) while the box is open, which makes it modal for the
  // program, and the box gets a taskbar button the banner does not have.
  UINT flags = MB_OK | MB_TASKMODAL | IconFlag(request.icon);
  if (request.set_foreground) flags |= MB_SETFOREGROUND;
  if (MessageBoxW(nullptr, request.text.c_str(), request.title.c_str(), flags) == 0) {
    throw LastErrorFailure("ShowMessageBox", request.title);
  }
}

}  // namespace platform
