/*
 * Exercises the platform layer through its public functions: text conversion to and from the
 * library's encoding, the executable's folder, library loading failures and the password prompt.
 * The encoding tests differ by platform, with the ANSI code page on Windows and UTF-8 elsewhere.
 * The loading test writes its own file beside the executable, so that folder must be writable. The
 * prompt is state shared by the whole process, which its test puts back before it ends.
 */
#include <gtest/gtest.h>

#if NIMBAL_WINDOWS
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ansi_text.h"
#include "platform/executable_folder.h"
#include "platform/failure.h"
#include "platform/password_prompt.h"
#include "platform/shared_library.h"

namespace {

TEST(AnsiText, AsciiCrossesUnchangedBothWays) {
  const std::wstring text = L"C:\\Tarvo Nimbal\\update 1.zip";
  EXPECT_EQ(platform::ToLibraryText(text), "C:\\Tarvo Nimbal\\update 1.zip");
  EXPECT_EQ(platform::FromLibraryText("C:\\Tarvo Nimbal\\update 1.zip"), text);
  EXPECT_EQ(platform::FromLibraryPiece("line\r\n"), L"line\r\n");
  EXPECT_EQ(platform::SingleByteCode(L'a'), static_cast<unsigned char>('a'));
  EXPECT_EQ(platform::CharacterOfByte('Z'), L'Z');
}

TEST(AnsiText, RoundTripKeepsAccentedText) {
  const std::wstring text = L"Mise-\u00e0-jour du Nimbal";
  EXPECT_EQ(platform::FromLibraryText(platform::ToLibraryText(text)), text);
}

#if NIMBAL_WINDOWS
// A character the ANSI code page lacks must not become a wildcard or a
// separator on its way to the library: neither '?' nor a best fit.
TEST(AnsiText, CharactersOutsideTheCodePageBecomeNoWildcardOrSeparator) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8";
  // The last six texts look like '*', '?', '\', '/', '/' and '..'; a best-fit conversion could
  // turn them into the very characters the loop forbids.
  const wchar_t* texts[] = {L"\u66f4\u65b0", L"\U0001F600", L"\uff0a", L"\uff1f",
                            L"\uff3c",       L"\uff0f",     L"\u2215", L"\uff0e\uff0e"};
  for (const wchar_t* text : texts) {
    const std::string bytes = platform::ToLibraryText(text);
    EXPECT_FALSE(bytes.empty()) << "no copy at all";
    EXPECT_EQ(bytes.find_first_of("?*\\/.:"), std::string::npos) << bytes;
  }
  EXPECT_EQ(platform::ToLibraryText(L"maj \u66f4.zip"), "maj \x1A.zip");
}
#else
// Elsewhere than Windows the library's texts are UTF-8.
TEST(AnsiText, Utf8Encoding) {
  // The three characters take two, three and four bytes, so each multi-byte length is covered.
  EXPECT_EQ(platform::ToLibraryText(L"\u00e9\u20ac\U0001F600"),
            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::FromLibraryPiece("\xC3\xA9t\xC3\xA9"), L"\u00e9t\u00e9");
  // In UTF-8 this letter needs two bytes, so it has no single-byte code.
  EXPECT_EQ(platform::SingleByteCode(L'\u00e9'), std::nullopt);
}

TEST(AnsiText, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::wstring text;
  };
  // Each byte that cannot be decoded gives its own U+FFFD, so the two-byte overlong slash gives
  // two and the three-byte surrogate three. The first literal is split because \xFF would
  // otherwise take the 'b' as another hex digit.
  const Case cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},                            // never a lead byte
      {"\xC3", L"\uFFFD"},                      // cut short at the end
      {"\xC3(", L"\uFFFD("},                    // continuation missing
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong slash
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // a surrogate half
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FromLibraryText(c.bytes), c.text);
}
#endif

TEST(ExecutableFolder, HoldsThisTestWithoutTrailingSeparator) {
  const std::wstring folder = platform::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), platform::kPathSeparator);
  EXPECT_NE(folder.find(L"platform_core_test"), std::wstring::npos);
}

// The number of the failure that loading `path` throws; 0 if it loads.
int32_t LoadFailureNumber(const std::wstring& path) {
  try {
    platform::SharedLibrary::Load(path);
    return 0;
  } catch (const nimbal::Failure& failure) {
    return failure.Number();
  }
}

TEST(SharedLibrary, MissingOrUnloadableFileFailsWithItsOwnNumber) {
  const std::wstring folder = platform::ExecutableFolder() + platform::kPathSeparator;
  const std::wstring text_file = folder + L"not_a_library.bin";
  // The stream is a temporary, closed at the end of this statement, so the text is written out
  // before Load opens the file.
  std::ofstream(std::filesystem::path(text_file)) << "plain text, no library";
  EXPECT_EQ(LoadFailureNumber(folder + L"absent.lib"), nimbal::kFileNotFoundFailure);
  EXPECT_EQ(LoadFailureNumber(text_file), nimbal::kLibraryNotFoundFailure);
  EXPECT_EQ(LoadFailureNumber(L"relative.lib"), nimbal::kFileNotFoundFailure);
}

TEST(PasswordPrompt, DefaultAnswersNothingUntilOneIsInstalled) {
  const platform::PasswordPromptRequest request{L"Saisissez le mot de passe", L"Tarvo"};
  EXPECT_EQ(platform::AskPassword(request), L"");
  std::wstring seen_text;
  platform::SetPasswordPrompt([&](const platform::PasswordPromptRequest& r) {
    seen_text = r.text + L"|" + r.title;
    return std::wstring(L"secret");
  });
  EXPECT_EQ(platform::AskPassword(request), L"secret");
  EXPECT_EQ(seen_text, L"Saisissez le mot de passe|Tarvo");
  // The installed lambda refers to the local seen_text, so it must be removed before this test
  // returns; null brings back the default empty answer.
  platform::SetPasswordPrompt(nullptr);
  EXPECT_EQ(platform::AskPassword(request), L"");
}

}  // namespace
