#pragma once
// The modal, masked one-line prompt for a password. Data in: the prompt's
// text and title. Data out: the answer as typed; a cancelled prompt gives
// an empty answer. The running program installs the real prompt; until it
// does, every prompt is taken as cancelled.
#include <functional>
#include <string>

namespace platform {

struct PasswordPromptRequest {
  std::wstring text;
  std::wstring title;
};

using PasswordPrompt = std::function<std::wstring(const PasswordPromptRequest&)>;

// Installs the prompt that AskPassword uses; an empty function restores the
// default, which answers nothing.
void SetPasswordPrompt(PasswordPrompt prompt);

// Shows the installed prompt and returns its answer.
std::wstring AskPassword(const PasswordPromptRequest& request);

}  // namespace platform
