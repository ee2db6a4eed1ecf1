/*
 * Converts argv from the library's text encoding to wide strings, starting at 1 to skip the
 * program name.
 */
#include "arguments.h"
#include "platform/ansi_text.h"

namespace nimbal_unzip {

std::vector<std::wstring> ProgramArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::FromLibraryText(argv[i]));
  return arguments;
}

}  // namespace nimbal_unzip
