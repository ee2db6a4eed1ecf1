/*
 * Checks how the argument text is cut from a raw command line: each row pairs a full command line
 * with the exact text ArgumentTextOf must return, inner quotes and trailing blanks included.
 */
#include "platform/windows/argument_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct ArgumentCase {
  const wchar_t* command_line;
  const wchar_t* argument_text;
};

TEST(ArgumentTextTest, TakesEverythingAfterTheProgramNameAndItsBlanksUnchanged) {
  // A closing quote ends the program name even with no blank after it, so "C:\x
  // y\prog.exe"C:\maj.zip gives C:\maj.zip. An opening quote that is never closed makes the whole
  // line the name and leaves an empty text.
  const ArgumentCase cases[] = {
      {L"Tarvo_Nimbal_Unzip.exe C:\\maj.zip", L"C:\\maj.zip"},
      {L"\"C:\\Program Files\\Nimbal\\Tarvo_Nimbal_Unzip.exe\" C:\\maj.zip", L"C:\\maj.zip"},
      {L"C:\\Nimbal\\Tarvo_Nimbal_Unzip.exe C:\\mise a jour\\maj 2.zip",
       L"C:\\mise a jour\\maj 2.zip"},
      {L"prog.exe \t  C:\\maj.zip", L"C:\\maj.zip"},
      {L"prog.exe\tC:\\maj.zip", L"C:\\maj.zip"},
      {L"prog.exe C:\\maj.zip  \t ", L"C:\\maj.zip  \t "},
      {L"prog.exe \"C:\\mise a jour\\maj.zip\"", L"\"C:\\mise a jour\\maj.zip\""},
      {L"prog.exe a   b\t\tc", L"a   b\t\tc"},
      {L"\"C:\\x y\\prog.exe\"C:\\maj.zip", L"C:\\maj.zip"},
      {L"prog.exe C:\\*.zip", L"C:\\*.zip"},
      {L"prog.exe", L""},
      {L"\"C:\\x y\\prog.exe\"", L""},
      {L"prog.exe     ", L""},
      {L"\"C:\\unterminated prog.exe C:\\maj.zip", L""},
      {L"", L""},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(ArgumentTextOf(c.command_line), c.argument_text)
        << "command line: " << c.command_line;
  }
}

}  // namespace
}  // namespace platform
