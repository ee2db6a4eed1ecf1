#pragma once
// The tool's one seam to the terminal: standard output and error, the
// progress line, questions typed at the terminal, and Ctrl-C.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

  // True once the user pressed Ctrl-C (a second one ends the program).
  virtual bool Interrupted() const = 0;
};

// The process's own terminal (or whatever its standard streams are).
std::unique_ptr<Console> MakeProcessConsole();

}  // namespace nimbal_unzip
