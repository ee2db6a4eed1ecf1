// The installer's entry: the window is created hidden and its Load handling
// is the whole run, whose outcome is the exit status (update/exit_codes.h).
#include "platform/password_dialog.h"
#include "update/exit_codes.h"
#include "update/frm_main.h"
#include "update/update_platform.h"

#if NIMBAL_WINDOWS
#include <windows.h>
#endif

namespace {

int RunUpdate() {
  platform::SetPasswordPrompt(platform::ShowPasswordDialog);
  const std::unique_ptr<nimbal::UpdatePlatform> system = nimbal::MakeSystemPlatform();
  try {
    nimbal::Frm_Main window(*system);
    window.Load();
    return window.ExitCode();
  } catch (...) {
    // The window could not be made: there is nothing to show anything in.
    return nimbal::kUpdateUnexpectedFailure;
  }
}

}  // namespace

#if NIMBAL_WINDOWS
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunUpdate(); }
#else
int main() { return RunUpdate(); }
#endif
