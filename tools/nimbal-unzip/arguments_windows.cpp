#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "arguments.h"

namespace nimbal_unzip {

// argv would hold the arguments in the ANSI code page, losing every
// character outside it: split the wide command line instead.
std::vector<std::wstring> ProgramArguments(int, char**) {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  LocalFree(split);
  return arguments;
}

}  // namespace nimbal_unzip
