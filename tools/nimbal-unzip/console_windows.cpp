/*
 * Implements Console with the Win32 console functions and keeps the interrupt state in file-level
 * variables, because the control handler is a plain function without a context argument. The
 * constructor installs that handler; a control event then sets the flag and calls the stop hook
 * from another thread, while the main thread goes on in the library. Output passes through Put,
 * which picks the encoding by what the handle is. RunEnded releases a handler that is holding back
 * a closing console.
 */
#include <windows.h>

#include <string>

#include "console.h"
#include "environment/secret_wipe.h"

namespace nimbal_unzip {
namespace {

volatile LONG interrupted = 0;
UzpFrontEndStopEntry volatile stop_hook = nullptr;
HANDLE run_ended = nullptr;  // set once the extraction has returned

constexpr char kSecondInterrupt[] =
    "\r\nSecond Ctrl-C : arrêt immédiat. La prochaine extraction dans ce dossier finira le "
    "nettoyage.\r\n";

void SayNextRunCleansUp() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == INVALID_HANDLE_VALUE || error == nullptr) return;
  std::wstring text(kSecondInterrupt, kSecondInterrupt + sizeof kSecondInterrupt - 1);
  // With -1 as the length the count includes the terminating zero, which is why one character is
  // dropped after the conversion.
  int size = MultiByteToWideChar(CP_UTF8, 0, kSecondInterrupt, -1, nullptr, 0);
  text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  MultiByteToWideChar(CP_UTF8, 0, kSecondInterrupt, -1, text.data(), size);
  if (!text.empty()) text.pop_back();  // its zero
  DWORD written = 0;
  WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Runs on a thread of its own, which the system starts for each event.
BOOL WINAPI OnControl(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!closing && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The exchange returns the old value in one step, so of two events arriving together just one
  // sees 0 and counts as the first.
  const bool first = InterlockedExchange(&interrupted, 1) == 0;
  // A close calls the stop again even after an earlier Ctrl-C; a plain second Ctrl-C skips it and
  // goes on to the message below.
  if (first || closing) {
    if (UzpFrontEndStopEntry stop = stop_hook) stop();
  }
  if (closing) {
    // The process ends when this returns: give the roll-back its time
    // (the system allows about five seconds).
    if (run_ended != nullptr) WaitForSingleObject(run_ended, 4500);
    return TRUE;
  }
  if (first) return TRUE;
  SayNextRunCleansUp();
  return FALSE;  // the next one ends the program
}

bool IsConsole(HANDLE handle) {
  // GetConsoleMode fails for a file or pipe, which makes it the test for redirection.
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// A console gets the text as it is; a file or pipe gets UTF-8.
void Put(DWORD which, std::wstring_view text) {
  HANDLE handle = GetStdHandle(which);
  // Empty text must leave here: the conversion below treats a length of zero as an error.
  if (text.empty() || handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
  DWORD written = 0;
  if (IsConsole(handle)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

class WindowsConsole final : public Console {
 public:
  WindowsConsole() {
    // Manual reset, initially unset: once RunEnded has set it, it stays set and a later close does
    // not wait. It is created before the handler is registered, so the handler finds it ready.
    run_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControl, TRUE);
  }

  void Write(std::wstring_view text) override { Put(STD_OUTPUT_HANDLE, text); }
  void WriteError(std::wstring_view text) override { Put(STD_ERROR_HANDLE, text); }

  void ShowProgress(std::wstring_view line) override {
    // Old consoles know no escape sequences: blank out what is left of the
    // previous line instead.
    std::wstring text = L"\r";
    text += line;
    // After a line of 30 characters, one of 24 gets 6 blanks. An empty line writes 30 blanks and
    // returns to the start, leaving the cursor where other text can begin.
    if (line.size() < shown_) text.append(shown_ - line.size(), L' ');
    if (line.empty()) text += L"\r";
    shown_ = line.size();
    Put(STD_OUTPUT_HANDLE, text);
  }

  bool OutputIsTerminal() const override { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }
  bool InputIsTerminal() const override { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

  std::optional<std::wstring> ReadLine(std::wstring_view prompt, bool masked) override {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsConsole(input)) return std::nullopt;
    DWORD saved = 0;
    GetConsoleMode(input, &saved);
    // Echo off before the prompt, so that no typed character shows.
    if (masked) SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    Put(STD_ERROR_HANDLE, prompt);
    std::wstring line;
    const bool got = ReadWholeLine(input, line);
    // Restored before the result is looked at, so a failed read does not leave the console without
    // echo.
    SetConsoleMode(input, saved);
    if (masked) Put(STD_ERROR_HANDLE, L"\r\n");
    if (!got) {
      unzip::WipeSecret(line);
      return std::nullopt;
    }
    std::wstring answer = line.substr(0, line.find_first_of(L"\r\n"));
    unzip::WipeSecret(line);
    return answer;
  }

  bool Interrupted() const override { return interrupted != 0; }
  void SetStopHook(UzpFrontEndStopEntry hook) override { stop_hook = hook; }
  void RunEnded() override {
    if (run_ended != nullptr) SetEvent(run_ended);
  }

 private:
  // Collects pieces until a line feed arrives: 300 characters plus CR LF come as 256 and then 46.
  // A read of zero characters, as Ctrl-C can cause, counts as failure; what was gathered stays in
  // `line` for the caller to wipe.
  static bool ReadWholeLine(HANDLE input, std::wstring& line) {
    wchar_t buffer[256];
    for (;;) {
      DWORD read = 0;
      if (!ReadConsoleW(input, buffer, 256, &read, nullptr) || read == 0) return false;
      line.append(buffer, read);
      unzip::WipeSecret(buffer, sizeof buffer);
      if (line.find(L'\n') != std::wstring::npos) return true;
    }
  }

  std::size_t shown_ = 0;
};

}  // namespace

std::unique_ptr<Console> MakeProcessConsole() { return std::make_unique<WindowsConsole>(); }

}  // namespace nimbal_unzip
