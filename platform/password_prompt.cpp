/*
 * Keeps one prompt function for the whole process, which AskPassword calls when one is set.
 */
#include "platform/password_prompt.h"

#include <utility>

namespace platform {
namespace {

PasswordPrompt& InstalledPrompt() {
  static PasswordPrompt prompt;
  return prompt;
}

}  // namespace

void SetPasswordPrompt(PasswordPrompt prompt) { InstalledPrompt() = std::move(prompt); }

std::wstring AskPassword(const PasswordPromptRequest& request) {
  const PasswordPrompt& prompt = InstalledPrompt();
  // Calling an empty std::function would throw std::bad_function_call.
  if (!prompt) return std::wstring();
  return prompt(request);
}

}  // namespace platform
