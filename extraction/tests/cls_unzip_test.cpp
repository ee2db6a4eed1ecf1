/*
 * Checks Cls_UnZip from its setters through to what the library double receives. Two tables pair
 * each option's reader and writer with its default and its library slot, and the option tests loop
 * over them. Unzip stores non-empty path arguments, narrows the numeric options to 16 bits, then
 * runs the driver. A library code comes back as a plain result, while a value that does not fit is
 * thrown as a Failure. Messages live in the shared RunState, not in the object.
 */
#include "extraction/cls_unzip.h"

#include <gtest/gtest.h>

#include "fresh_run_state.h"
#include "platform/failure.h"
#include "test_support/unzip32_double/double_control.h"

namespace nimbal {
namespace {

using testing::DoubleControl;

// Member function pointers let one loop drive every on/off option, called as (unzip.*c.read)().
struct OnOffCase {
  const char* name;
  int16_t (Cls_UnZip::*read)() const;
  void (Cls_UnZip::*write)(int16_t);
  int16_t default_value;
  int slot;  // where the library receives it
};

// These slots and those in kNumericOptions together cover 0 to 14 once each. The slot follows the
// library's order and not the order of the driver's parameters, so a changed option needs both
// checked.
const OnOffCase kOnOffOptions[] = {
    {"ExtractNewer", &Cls_UnZip::ExtractNewer, &Cls_UnZip::SetExtractNewer, kFalse, 7},
    {"SpaceToUnderScore", &Cls_UnZip::SpaceToUnderScore, &Cls_UnZip::SetSpaceToUnderScore, kFalse,
     1},
    {"PromptOverwrite", &Cls_UnZip::PromptOverwrite, &Cls_UnZip::SetPromptOverwrite, kFalse, 2},
    {"WriteToStdOut", &Cls_UnZip::WriteToStdOut, &Cls_UnZip::SetWriteToStdOut, kFalse, 4},
    {"TestZip", &Cls_UnZip::TestZip, &Cls_UnZip::SetTestZip, kFalse, 5},
    {"ExtractOnlyNewer", &Cls_UnZip::ExtractOnlyNewer, &Cls_UnZip::SetExtractOnlyNewer, kFalse, 0},
    {"DisplayComment", &Cls_UnZip::DisplayComment, &Cls_UnZip::SetDisplayComment, kFalse, 8},
    {"HonorDirectories", &Cls_UnZip::HonorDirectories, &Cls_UnZip::SetHonorDirectories, kTrue, 9},
    {"OverWriteFiles", &Cls_UnZip::OverWriteFiles, &Cls_UnZip::SetOverWriteFiles, kTrue, 10},
    {"ConvertCRtoCRLF", &Cls_UnZip::ConvertCRtoCRLF, &Cls_UnZip::SetConvertCRtoCRLF, kFalse, 11},
    {"Verbose", &Cls_UnZip::Verbose, &Cls_UnZip::SetVerbose, kFalse, 12},
    {"CaseSensitive", &Cls_UnZip::CaseSensitive, &Cls_UnZip::SetCaseSensitive, kTrue, 13},
};

// Values are 32 bits wide here, unlike the on/off options, so a setter can be given a number the
// driver cannot take.
struct NumericCase {
  const char* name;
  int32_t (Cls_UnZip::*read)() const;
  void (Cls_UnZip::*write)(int32_t);
  int32_t default_value;
  int slot;
};

const NumericCase kNumericOptions[] = {
    {"MessageLevel", &Cls_UnZip::MessageLevel, &Cls_UnZip::SetMessageLevel, 2, 3},
    {"ExtractList", &Cls_UnZip::ExtractList, &Cls_UnZip::SetExtractList, 0, 6},
    {"Privilege", &Cls_UnZip::Privilege, &Cls_UnZip::SetPrivilege, 0, 14},
};

class ClsUnZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetRunState();
    // The double answers 0 unless a test scripts another code.
    library_.Script(0);
  }
  DoubleControl library_;
};

TEST_F(ClsUnZipTest, NewObjectHoldsTheDefaultsAndSendsThem) {
  Cls_UnZip unzip;
  EXPECT_EQ(unzip.ZipFileName(), L"");
  EXPECT_EQ(unzip.ExtractDir(), L"");
  ASSERT_EQ(unzip.Unzip(L"", L""), 0);
  const DoubleRecording& seen = library_.Recording();
  for (const OnOffCase& c : kOnOffOptions) {
    EXPECT_EQ((unzip.*c.read)(), c.default_value) << c.name;
    // The two sides write true differently: HonorDirectories reads back as kTrue, but slot 9 must
    // hold 1.
    EXPECT_EQ(seen.option_slots[c.slot], c.default_value == kTrue ? 1 : 0) << c.name;
  }
  for (const NumericCase& c : kNumericOptions) {
    EXPECT_EQ((unzip.*c.read)(), c.default_value) << c.name;
    EXPECT_EQ(seen.option_slots[c.slot], c.default_value) << c.name;
  }
}

TEST_F(ClsUnZipTest, OnOffOptionsReadAsTruthValuesAndReachTheLibraryAsOneOrZero) {
  for (const OnOffCase& c : kOnOffOptions) {
    // Any non-zero argument is true; the library gets 1, never -1.
    for (int16_t written : {kTrue, int16_t{1}, int16_t{7}, kFalse}) {
      // A fresh object per value leaves the other options at their defaults.
      Cls_UnZip unzip;
      (unzip.*c.write)(written);
      // Writing 7, for example, must read back as kTrue and arrive as 1, so the number written is
      // not kept.
      const bool on = written != 0;
      EXPECT_EQ((unzip.*c.read)(), on ? kTrue : kFalse) << c.name;
      unzip.Unzip(L"", L"");
      EXPECT_EQ(library_.Recording().option_slots[c.slot], on ? 1 : 0) << c.name;
    }
  }
}

TEST_F(ClsUnZipTest, NumericOptionsPassAtTheSixteenBitLimits) {
  for (const NumericCase& c : kNumericOptions) {
    // Both ends of the signed 16-bit range still fit, and a negative value must arrive with its
    // sign.
    for (int32_t value : {-32768, -1, 32767}) {
      Cls_UnZip unzip;
      (unzip.*c.write)(value);
      EXPECT_EQ(unzip.Unzip(L"", L""), 0) << c.name;
      EXPECT_EQ(library_.Recording().option_slots[c.slot], value) << c.name;
    }
  }
}

TEST_F(ClsUnZipTest, NumericOptionBeyondSixteenBitsFailsBeforeTheDriverRuns) {
  for (const NumericCase& c : kNumericOptions) {
    // The first two values are one step outside the range, the other two the extremes of 32 bits.
    for (int32_t value : {-32769, 32768, INT32_MIN, INT32_MAX}) {
      // State and script are renewed for each value, so that one round's outcome cannot pass for
      // the next one's.
      testing::ResetRunState();
      RunState().LastMessage = L"earlier";
      library_.Script(0);
      Cls_UnZip unzip;
      (unzip.*c.write)(value);
      EXPECT_EQ((unzip.*c.read)(), value) << c.name;  // stored unchanged
      try {
        unzip.Unzip(L"new.zip", L"");
        // ADD_FAILURE records the error and lets the loop go on to the remaining values.
        ADD_FAILURE() << c.name << " " << value << " did not fail";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), kOverflowFailure);
        EXPECT_EQ(failure.Source(), "Unzip");
      }
      // Unzip has to set this itself here, since no return code from the library exists to decide
      // it.
      EXPECT_EQ(RunState().UpdateFailed, kTrue);
      // The driver clears LastMessage at its start, so the surviving text is the proof.
      EXPECT_EQ(RunState().LastMessage, L"earlier");  // the driver never ran
      EXPECT_EQ(library_.Recording().version_calls, 0);
      EXPECT_EQ(unzip.ZipFileName(), L"new.zip");  // replaced before the failure
    }
  }
}

TEST_F(ClsUnZipTest, OnlyNonEmptyArgumentsReplaceTheStoredPaths) {
  struct Case {
    std::wstring zip_argument, dir_argument, zip_after, dir_after;
  };
  // Each argument is judged alone: giving a zip path leaves the stored directory in place, and the
  // reverse.
  const Case cases[] = {
      {L"", L"", L"stored.zip", L"stored/"},
      {L"other.zip", L"", L"other.zip", L"stored/"},
      {L"", L"other/", L"stored.zip", L"other/"},
      {L" ", L" ", L" ", L" "},  // a blank counts as a path
  };
  for (const Case& c : cases) {
    Cls_UnZip unzip;
    unzip.SetZipFileName(L"stored.zip");
    unzip.SetExtractDir(L"stored/");
    unzip.Unzip(c.zip_argument, c.dir_argument);
    EXPECT_EQ(unzip.ZipFileName(), c.zip_after);
    EXPECT_EQ(unzip.ExtractDir(), c.dir_after);
    EXPECT_EQ(library_.Recording().zip, platform::ToLibraryText(c.zip_after));
    EXPECT_EQ(library_.Recording().dir, platform::ToLibraryText(c.dir_after));
  }
}

TEST_F(ClsUnZipTest, NonZeroCodeComesBackWithoutFailure) {
  // The count 15 is the length of the text. The double plays this step through the print callback,
  // which is how the text gets into LastMessage.
  std::vector<DoubleStep> steps = {testing::PrintStep("archive damaged", 15)};
  library_.Script(UNZIP_ERROR_FORMAT, &steps);
  Cls_UnZip unzip;
  EXPECT_EQ(unzip.Unzip(L"", L""), UNZIP_ERROR_FORMAT);
  EXPECT_EQ(RunState().UpdateFailed, kTrue);
  EXPECT_EQ(unzip.GetLastMessage(), L"archive damaged");
}

TEST_F(ClsUnZipTest, GetLastMessageReadsTheRunStateAsItIs) {
  Cls_UnZip unzip;
  EXPECT_EQ(unzip.GetLastMessage(), L"");
  RunState().LastMessage = L"from an earlier object";
  // A new object still sees the text, because the run state is shared and constructing an object
  // does not clear it.
  EXPECT_EQ(Cls_UnZip().GetLastMessage(), L"from an earlier object");
}

}  // namespace
}  // namespace nimbal
