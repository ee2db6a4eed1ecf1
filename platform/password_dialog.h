#pragma once
// The password prompt of this platform's user interface, to be installed
// with SetPasswordPrompt by the program's entry.
#include <string>

#include "platform/password_prompt.h"

namespace platform {

// Modal and masked; a cancelled prompt gives an empty answer.
std::wstring ShowPasswordDialog(const PasswordPromptRequest& request);

}  // namespace platform
