#pragma once
// `Tarvo_Nimbal_Unzip --help`: a word on the command line and the exit
// codes, instead of a search for an archive named "--help".
#include <string>

namespace nimbal {

bool AsksForHelp(const std::wstring& command_line);
std::wstring HelpText();
// To the console the installer was started from, if any.
void WriteHelp();

}  // namespace nimbal
