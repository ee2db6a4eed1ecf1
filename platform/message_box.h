#pragma once
// Modal message box with a single OK button.
#include <string>

namespace platform {

enum class MessageBoxIcon { kNone, kInformation, kError };

struct MessageBoxRequest {
  std::wstring text;
  std::wstring title;
  MessageBoxIcon icon = MessageBoxIcon::kNone;
  bool set_foreground = false;  // MB_SETFOREGROUND
};

// Returns when the user dismisses the box, whichever way. Throws
// nimbal::Failure when the box cannot be shown.
void ShowMessageBox(const MessageBoxRequest& request);

}  // namespace platform
