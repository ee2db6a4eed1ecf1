#pragma once
// The tool's one seam to the terminal: standard output (results) and error
// (failures), the progress line, questions typed at the terminal, and Ctrl-C.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "unzip32_front_end.h"

namespace nimbal_unzip {

class Console {
 public:
  virtual ~Console() = default;

  virtual void Write(std::wstring_view text) = 0;       // standard output
  virtual void WriteError(std::wstring_view text) = 0;  // standard error

  // Replaces the progress line; an empty line takes it away. Only called
  // when the output is a terminal.
  virtual void ShowProgress(std::wstring_view line) = 0;

  virtual bool OutputIsTerminal() const = 0;
  virtual bool InputIsTerminal() const = 0;

  // One line typed at the terminal, without its line end; the typed
  // characters are not shown when `masked`. Nothing at end of input.
  virtual std::optional<std::wstring> ReadLine(std::wstring_view prompt, bool masked) = 0;

  // True once the user pressed Ctrl-C (a second one ends the program,
  // saying that the next run will finish the clean-up).
  virtual bool Interrupted() const = 0;

  // Called from the interrupt handler itself at the first Ctrl-C (or a
  // console close), so that the library stops even while it stages a
  // large entry and no callback comes.
  virtual void SetStopHook(UzpFrontEndStopEntry) {}
  // The extraction has returned: a console being closed may go now.
  virtual void RunEnded() {}
};

// The process's own terminal (or whatever its standard streams are).
std::unique_ptr<Console> MakeProcessConsole();

}  // namespace nimbal_unzip
