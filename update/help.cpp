/*
 * Recognises a command line that is nothing but a help word, and prints a French usage text with
 * the exit codes. AsksForHelp only decides, and WriteHelp does not ask again, so the choice
 * between help and an update is the caller's. The text is built wide and turned into bytes only
 * where the output cannot take it wide.
 */
#include "update/help.h"

#if NIMBAL_WINDOWS
#include <windows.h>
#else
#include <cstdio>

#include "platform/ansi_text.h"
#endif

namespace nimbal {

// Trims blanks (U+0020) alone and compares the whole rest: in "  --help " first is 2, the last
// kept index 7 and the length 6. A tab or a second word makes it no match.
bool AsksForHelp(const std::wstring& command_line) {
  const std::size_t first = command_line.find_first_not_of(L' ');
  // With only blanks, first is npos and substr would throw std::out_of_range.
  if (first == std::wstring::npos) return false;
  const std::wstring word =
      command_line.substr(first, command_line.find_last_not_of(L' ') - first + 1);
  return word == L"--help" || word == L"-h" || word == L"/?";
}

std::wstring HelpText() {
  return L"Usage : Tarvo_Nimbal_Unzip ARCHIVE\n"
         L"Installe la mise-à-jour ARCHIVE (un fichier ZIP, ou un motif entre guillemets)\n"
         L"dans le dossier du programme, tout ou rien, puis relance Tarvo_Nimbal.exe.\n"
         L"\n"
         L"Codes de sortie :\n"
         L"   0  mise-à-jour en place, le Nimbal relancé\n"
         L"   1  échec imprévu (fenêtre impossible, relance impossible, ...)\n"
         L"   2  aucune archive indiquée\n"
         L"   3  archive introuvable\n"
         L"  10-20  échec de l'extraction, le dossier est resté tel qu'il était :\n"
         L"      11 archive illisible, 12 archive endommagée ou journal non fiable,\n"
         L"      13 méthode non prise en charge, 14 mot de passe, 15 CRC-32,\n"
         L"      16 entrée refusée, 17 erreur d'écriture, 18 fichier en cours\n"
         L"      d'utilisation, 19 interrompu, 20 erreur interne\n";
}

void WriteHelp() {
  const std::wstring text = HelpText();
#if NIMBAL_WINDOWS
  // A windowed program has no console of its own: it borrows its parent's.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  // WriteConsoleW fails when the output is a file or a pipe; the text then goes out as UTF-8
  // bytes.
  if (out != nullptr && out != INVALID_HANDLE_VALUE &&
      !WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
#else
  const std::string bytes = platform::ToLibraryText(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
#endif
}

}  // namespace nimbal
