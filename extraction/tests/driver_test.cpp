/*
 * Checks VBUnzip, the step between Unzip and the library, against a double that records what it
 * receives and can play callbacks back. A test scripts the double, runs the driver, then compares
 * the recording or RunState. The driver resets the messages, listing and decline mark, calls the
 * version entry, then the extraction entry with options, paths, empty name lists and callbacks.
 * The return code finally decides UpdateFailed. Most tests use RunDefaults; the option test passes
 * its own values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "extraction/cls_unzip.h"
#include "extraction/lib_zip.h"
#include "fresh_run_state.h"
#include "platform/ansi_text.h"
#include "platform/password_prompt.h"
#include "test_support/unzip32_double/double_control.h"

namespace nimbal {
namespace {

using testing::DoubleControl;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetRunState(); }

  // The driver as Unzip calls it, with the options of a fresh object.
  int32_t RunDefaults(const std::wstring& zip = L"", const std::wstring& dir = L"") {
    // After the two paths come the fifteen options in parameter order. The 2 is the message level;
    // the three ones are HonorDirectories, OverWriteFiles and CaseSensitive. They are written as 1
    // because the driver passes numbers on as they are.
    return VBUnzip(zip, dir, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0);
  }

  DoubleControl library_;
};

TEST_F(DriverTest, VersionRecordArrivesByteForByte) {
  library_.Script(0);
  RunDefaults();
  // The record starts with its own size, 64, as a little-endian number, followed by four zero
  // bytes. The total adds up as 8 + 40 + 16.
  std::vector<unsigned char> expected = {64, 0, 0, 0, 0, 0, 0, 0};
  // Three text fields, each filled with spaces and closed by a zero: width 10 gives nine spaces
  // and one zero.
  for (int width : {10, 20, 10}) {
    expected.insert(expected.end(), static_cast<size_t>(width - 1), ' ');
    expected.push_back('\0');
  }
  expected.insert(expected.end(), 16, 0);
  const DoubleRecording& seen = library_.Recording();
  ASSERT_EQ(expected.size(), sizeof seen.version_bytes);
  EXPECT_EQ(
      std::vector<unsigned char>(std::begin(seen.version_bytes), std::end(seen.version_bytes)),
      expected);
}

TEST_F(DriverTest, EachEntryCalledOnceVersionFirst) {
  library_.Script(0, nullptr, /*version_result=*/7);  // a version answer changes nothing
  EXPECT_EQ(RunDefaults(), 0);
  const DoubleRecording& seen = library_.Recording();
  EXPECT_EQ(seen.version_calls, 1);
  EXPECT_EQ(seen.extract_calls, 1);
  EXPECT_EQ(seen.version_before_extract, 1);
}

TEST_F(DriverTest, OptionSlotsInLibraryOrderWidenedWithSign) {
  library_.Script(0);
  // Parameters 3 to 17 with distinct values, some negative.
  VBUnzip(L"", L"", 3, 4, -5, 6, 7, 8, -32768, 10, 11, 12, 13, 14, 15, 16, 32767);
  // Most values equal their parameter's position, so the order can be read off. Parameter 3 goes
  // to slot 7 and parameter 10 to slot 0. Parameters 4 to 9 fill slots 1 to 6, and 11 to 17 fill
  // slots 8 to 14.
  const int32_t expected[DOUBLE_OPTION_SLOTS] = {10, 4,  -5, 6,  7,  8,  -32768, 3,
                                                 11, 12, 13, 14, 15, 16, 32767};
  const DoubleRecording& seen = library_.Recording();
  for (int slot = 0; slot < DOUBLE_OPTION_SLOTS; ++slot) {
    EXPECT_EQ(seen.option_slots[slot], expected[slot]) << "slot at offset " << slot * 4;
  }
  // Widened without its sign, -1 would arrive as 65535.
  VBUnzip(L"", L"", -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (int32_t slot : library_.Recording().option_slots) EXPECT_EQ(slot, -1);
}

TEST_F(DriverTest, UnsetPathsArriveAsNullAndSetOnesAsLibraryText) {
  library_.Script(0);
  // Both paths are empty here. The library must get a null pointer for them, not a pointer to an
  // empty text.
  RunDefaults();
  EXPECT_EQ(library_.Recording().zip_is_null, 1);
  EXPECT_EQ(library_.Recording().dir_is_null, 1);

  const std::wstring zip = L"/tmp/mise \u00e0 jour.zip";
  // A single blank counts as a set path, so it arrives as text and not as null.
  RunDefaults(zip, L" ");
  const DoubleRecording& seen = library_.Recording();
  ASSERT_EQ(seen.zip_is_null, 0);
  ASSERT_EQ(seen.dir_is_null, 0);
  EXPECT_EQ(std::string(seen.zip), platform::ToLibraryText(zip));
  EXPECT_EQ(std::string(seen.dir), " ");
}

TEST_F(DriverTest, NameListsAreEmptyAndCallbackSlotsHoldTheCallbacks) {
  library_.Script(0);
  RunDefaults();
  const DoubleRecording& seen = library_.Recording();
  EXPECT_EQ(seen.lists_given, 1);
  EXPECT_EQ(seen.include_count, 0);
  EXPECT_EQ(seen.exclude_count, 0);
  EXPECT_EQ(seen.include_non_null, 0);
  EXPECT_EQ(seen.exclude_non_null, 0);
  // The order of the slots is part of the library's interface. The second one stays null, and a
  // swapped pair would make the library call a function with the wrong arguments.
  const void* expected[6] = {reinterpret_cast<void*>(&UZDLLPrnt),
                             nullptr,
                             reinterpret_cast<void*>(&UZDLLRep),
                             reinterpret_cast<void*>(&UZDLLPass),
                             reinterpret_cast<void*>(&UZReceiveDLLMessage),
                             reinterpret_cast<void*>(&UZDLLServ)};
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(seen.callback_slots[slot], expected[slot]);
  for (unsigned char byte : seen.callback_private) EXPECT_EQ(byte, 0);
}

TEST_F(DriverTest, ReturnCodeDecidesUpdateFailedAndComesBackUnchanged) {
  for (int32_t code : {0, 1, -1, UNZIP_ERROR_FORMAT, INT32_MIN, INT32_MAX}) {
    // Starting from both values shows that the driver writes the mark each time: code 0 clears an
    // old kTrue, and other codes, negative ones included, replace an old kFalse.
    for (int16_t before : {kTrue, kFalse}) {
      RunState().UpdateFailed = before;
      library_.Script(code);
      EXPECT_EQ(RunDefaults(), code);
      EXPECT_EQ(RunState().UpdateFailed, code == 0 ? kFalse : kTrue) << code;
    }
  }
}

TEST_F(DriverTest, SecondCallStartsCleanButKeepsCountingFiles) {
  // The first run leaves a trace in every field the second must clear: a message, a listing line,
  // a decline and a failed result. The two service calls bring the file count to 2.
  std::vector<DoubleStep> first = {testing::PrintStep("unzipping\n", 10),
                                   testing::Step(DOUBLE_SERVICE), testing::Step(DOUBLE_SERVICE),
                                   testing::Step(DOUBLE_PASSWORD),  // no prompt: declined
                                   testing::Step(DOUBLE_LISTING)};
  // The password step needs a buffer size. The index refers to the step's place in the list above,
  // so inserting a step shifts it.
  first[3].count = 81;
  first[4].text = "a.txt";
  library_.Script(1, &first);
  Cls_UnZip unzip;
  EXPECT_EQ(unzip.Unzip(L"", L""), 1);
  EXPECT_EQ(unzip.GetLastMessage(), L"unzipping\n");
  EXPECT_EQ(first[3].result, 1);
  EXPECT_EQ(RunState().PasswordDeclined, 1);
  EXPECT_EQ(RunState().ListingLineCount, 1);
  EXPECT_EQ(RunState().ExtractedFileCount, 2);

  std::vector<DoubleStep> second = {testing::Step(DOUBLE_SERVICE)};
  library_.Script(0, &second);
  EXPECT_EQ(unzip.Unzip(L"", L""), 0);
  // RunState is read by reference after the second run. The file count goes on from 2 to 3, while
  // the rest is back to empty or zero.
  const ExtractionRunState& state = RunState();
  EXPECT_EQ(state.LastMessage, L"");
  EXPECT_EQ(state.MessageText, L"");
  EXPECT_EQ(state.ListingText, L"");
  EXPECT_EQ(state.ListingLineCount, 0);
  EXPECT_EQ(state.PasswordDeclined, 0);
  EXPECT_EQ(state.UpdateFailed, kFalse);
  EXPECT_EQ(state.ExtractedFileCount, 3);
}

TEST_F(DriverTest, CallbacksPlayedByTheLibraryAnswerAsExpected) {
  // This fixture has no TearDown that removes the prompt, so the test does it itself after the
  // run.
  platform::SetPasswordPrompt([](const platform::PasswordPromptRequest&) { return L"pw"; });
  std::vector<DoubleStep> steps = {testing::Step(DOUBLE_REPLACE), testing::Step(DOUBLE_SERVICE),
                                   testing::PrintStep("a", 1), testing::PrintStep("b\r\n", 99),
                                   testing::Step(DOUBLE_PASSWORD)};
  steps[4].count = 81;
  library_.Script(0, &steps);
  RunDefaults();
  platform::SetPasswordPrompt(nullptr);
  EXPECT_EQ(steps[0].result, UNZIP_REPLACE_OVERWRITE);
  EXPECT_EQ(steps[1].result, 0);
  EXPECT_EQ(steps[2].result, 0);
  // The second piece is given with count 99 but ends at its zero byte, and both pieces join
  // without a separator.
  EXPECT_EQ(RunState().LastMessage, L"ab\r\n");
  EXPECT_EQ(steps[4].result, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(steps[4].buffer)), "pw");
  // Size 81 covers bytes 0 to 80, so byte 81 is the first one the callback must not touch.
  EXPECT_EQ(steps[4].buffer[81], DOUBLE_UNTOUCHED_BYTE);
}

}  // namespace
}  // namespace nimbal
