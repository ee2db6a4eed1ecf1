/*
 * Runs FindOrdinaryFile against real files on disk and compares the outcomes. The fixture fills a
 * scratch folder with entries of different attributes, and the tables give patterns relative to
 * it, which Find turns into full paths. Hidden, system and folder entries really exist there, so a
 * not-found result shows that they were passed over rather than absent.
 */
#include "platform/file_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/tests/scratch_folder.h"

namespace platform {
namespace {

using testing::ScratchFolder;

class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // AddFile and AddFolder assert inside themselves, which leaves only the helper: after a failed
    // creation SetUp still goes on, but the framework then skips the test body.
    folder_.AddFile(L"plain.zip");
    folder_.AddFile(L"readonly.zip", FILE_ATTRIBUTE_READONLY);
    folder_.AddFile(L"archived.zip", FILE_ATTRIBUTE_ARCHIVE);
    folder_.AddFile(L"hidden.zip", FILE_ATTRIBUTE_HIDDEN);
    folder_.AddFile(L"system.zip", FILE_ATTRIBUTE_SYSTEM);
    folder_.AddFile(L"mise a jour.zip");
    folder_.AddFolder(L"folder.zip");
    // Its one file is hidden, so a search for everything in it does match something, yet must
    // still end as not found.
    folder_.AddFolder(L"only hidden");
    folder_.AddFile(L"only hidden\\a.zip", FILE_ATTRIBUTE_HIDDEN);
  }

  FileSearchOutcome Find(const std::wstring& relative) const {
    return FindOrdinaryFile(folder_ / relative);
  }

  // The framework builds a new fixture object for each test, so the tests share no files.
  ScratchFolder folder_;
};

struct SearchCase {
  const wchar_t* pattern;  // relative to the scratch folder
  FileSearchOutcome outcome;
};

TEST_F(FileSearchTest, CountsOrdinaryFilesOnly) {
  const SearchCase cases[] = {
      {L"plain.zip", FileSearchOutcome::kFound},
      {L"PLAIN.ZIP", FileSearchOutcome::kFound},
      {L"readonly.zip", FileSearchOutcome::kFound},
      {L"archived.zip", FileSearchOutcome::kFound},
      {L"mise a jour.zip", FileSearchOutcome::kFound},
      {L"hidden.zip", FileSearchOutcome::kNotFound},
      {L"system.zip", FileSearchOutcome::kNotFound},
      {L"folder.zip", FileSearchOutcome::kNotFound},
      {L"missing.zip", FileSearchOutcome::kNotFound},
      {L"no such folder\\plain.zip", FileSearchOutcome::kNotFound},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Find(c.pattern), c.outcome) << "pattern: " << c.pattern;
  }
}

TEST_F(FileSearchTest, MatchesWildcardsAsADirectorySearch) {
  const SearchCase cases[] = {
      {L"*.zip", FileSearchOutcome::kFound},
      {L"pl?in.zip", FileSearchOutcome::kFound},
      {L"mise*", FileSearchOutcome::kFound},
      {L"hid*.zip", FileSearchOutcome::kNotFound},        // only a hidden file matches
      {L"fold?r.zip", FileSearchOutcome::kNotFound},      // only a folder matches
      {L"only hidden\\*", FileSearchOutcome::kNotFound},  // a folder with nothing ordinary
      {L"*.rar", FileSearchOutcome::kNotFound},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Find(c.pattern), c.outcome) << "pattern: " << c.pattern;
  }
}

TEST_F(FileSearchTest, NamesNoFileCanHaveFail) {
  // Quotes are part of the name, never removed, and no file name holds one.
  EXPECT_EQ(FindOrdinaryFile(L"\"" + (folder_ / L"plain.zip") + L"\""), FileSearchOutcome::kFailed);
  // Here the quotes and other forbidden characters come after the folder part; in the check above,
  // the quotes wrap the full path.
  const SearchCase cases[] = {
      {L"\"plain.zip\"", FileSearchOutcome::kFailed}, {L"pla|n.zip", FileSearchOutcome::kFailed},
      {L"<.zip", FileSearchOutcome::kFailed},         {L"plain>zip", FileSearchOutcome::kFailed},
      {L"plain.zip\r\n", FileSearchOutcome::kFailed},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Find(c.pattern), c.outcome) << "pattern: " << c.pattern;
  }
}

}  // namespace
}  // namespace platform
