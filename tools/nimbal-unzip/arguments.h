#pragma once
// The program's arguments as Unicode texts, its own name left out.
#include <string>
#include <vector>

namespace nimbal_unzip {

std::vector<std::wstring> ProgramArguments(int argc, char** argv);

}  // namespace nimbal_unzip
