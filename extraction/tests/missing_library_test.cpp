// Built twice: beside a library that lacks the extraction entry
// (EXPECT_MISSING_ENTRY), and with no library beside it at all.
#include <gtest/gtest.h>

#include "extraction/cls_unzip.h"
#include "extraction/lib_zip.h"
#include "fresh_run_state.h"
#include "platform/failure.h"
#include "test_support/unzip32_double/double_control.h"

namespace nimbal {
namespace {

#if defined(EXPECT_MISSING_ENTRY)
// The library is found here, but looking up its extraction entry fails.
constexpr int32_t kExpected = kEntryNotFoundFailure;
#else
constexpr int32_t kExpected = kFileNotFoundFailure;
#endif

// The state starts with leftovers of an earlier run, so a test can see which fields the driver
// clears before it fails.
class MissingLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetRunState();
    RunState().LastMessage = L"earlier";
    RunState().MessageText = L"earlier";
    RunState().ListingLineCount = 4;
    RunState().PasswordDeclined = 1;
  }
};

TEST_F(MissingLibraryTest, DriverPassesTheFailureOnAndLeavesUpdateFailedAlone) {
  // UpdateFailed depends on the library's return code. As none arrives here, the driver must leave
  // either value as it found it.
  for (int16_t before : {kFalse, kTrue}) {
    RunState().UpdateFailed = before;
    try {
      VBUnzip(L"a.zip", L"dir", 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0);
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), kExpected);
    }
    EXPECT_EQ(RunState().UpdateFailed, before);
    // What the driver reset before reaching the library stays reset.
    EXPECT_EQ(RunState().LastMessage, L"");
    EXPECT_EQ(RunState().MessageText, L"");
    EXPECT_EQ(RunState().ListingLineCount, 0);
    EXPECT_EQ(RunState().PasswordDeclined, 0);
  }
}

TEST_F(MissingLibraryTest, UnzipSetsUpdateFailedAndPassesTheFailureOnEveryTime) {
  Cls_UnZip unzip;
  for (int call = 0; call < 2; ++call) {
    // Cleared before each call, so the second failure has to set the mark again by itself. The
    // repeat also shows that a failed first attempt does not make the next one succeed.
    RunState().UpdateFailed = kFalse;
    try {
      unzip.Unzip(L"a.zip", L"");
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), kExpected);
      EXPECT_EQ(failure.Source(), "Unzip");
      EXPECT_FALSE(failure.Description().empty());
    }
    EXPECT_EQ(RunState().UpdateFailed, kTrue);
    // Here the driver did start and cleared "earlier" before the library was needed.
    EXPECT_EQ(unzip.GetLastMessage(), L"");
  }
}

#if defined(EXPECT_MISSING_ENTRY)
// The version entry exists in this library and is called first, so the failure comes one step
// later, with one version call recorded and no extraction.
TEST_F(MissingLibraryTest, VersionEntryWasCalledButNotTheMissingOne) {
  testing::DoubleControl library;
  library.Script(0);
  EXPECT_THROW(Cls_UnZip().Unzip(L"", L""), Failure);
  EXPECT_EQ(library.Recording().version_calls, 1);
  EXPECT_EQ(library.Recording().extract_calls, 0);
}
#endif

}  // namespace
}  // namespace nimbal
