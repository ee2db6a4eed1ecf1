#pragma once
// What the user asked for on the command line, before it is laid out in the
// library's records. Texts are UTF-8 here; conversion to the library's code
// page happens once, when the records are built.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nimbal_unzip {

enum class NewerMode { kAll, kNewer, kOnlyNewer };
enum class OverwriteMode { kAlways, kNever, kAsk };
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct ToolOptions {
  std::wstring archive;
  std::wstring destination;
  std::optional<std::wstring> password_file;
  bool list = false;
  bool names_only = false;  // --names: the names listed, nothing else
  bool test = false;
  bool flat = false;
  NewerMode newer = NewerMode::kAll;
  OverwriteMode overwrite = OverwriteMode::kAlways;
  std::vector<std::wstring> include;
  std::vector<std::wstring> exclude;
  bool ignore_case = false;
  bool comment = false;
  Verbosity verbosity = Verbosity::kNormal;
};

struct HelpRequest {};
struct VersionRequest {};

struct UsageError {
  std::wstring message;  // French, one line, no line end
};

using ParseOutcome = std::variant<ToolOptions, HelpRequest, VersionRequest, UsageError>;

// `arguments` excludes the program's own name.
ParseOutcome ParseCommandLine(const std::vector<std::wstring>& arguments);

// The --help text, UTF-8, lines ending in '\n'.
std::wstring HelpText();

// The --version line: the project's version, ending in '\n'.
std::wstring VersionText();

}  // namespace nimbal_unzip
