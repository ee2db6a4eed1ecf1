// The arguments as the kernel keeps them, joined by single spaces: the
// closest Linux has to the one argument text of a Windows command line.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ansi_text.h"
#include "platform/command_line.h"
#include "platform/failure.h"

namespace platform {

std::wstring CommandLineArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file) throw nimbal::Failure(nimbal::kPlatformFailure, "CommandLineArguments", "no /proc");
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Arguments end in a zero byte each; the first is the program's name.
  const std::string::size_type program_end = all.find('\0');
  if (program_end == std::string::npos) return L"";
  std::string joined = all.substr(program_end + 1);
  if (!joined.empty() && joined.back() == '\0') joined.pop_back();
  for (char& byte : joined) {
    if (byte == '\0') byte = ' ';
  }
  return FromLibraryText(joined);
}

}  // namespace platform
