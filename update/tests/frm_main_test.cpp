// The update run against a scripted platform, with a scripted stand-in for
// the UnZip library beside the test: what the user sees, whether the
// library was called with what, and whether the main application starts.
#include "update/frm_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extraction/extraction_run_state.h"
#include "platform/ansi_text.h"
#include "scripted_platform.h"
#include "test_support/unzip32_double/double_control.h"

namespace nimbal {
namespace {

using platform::FileSearchOutcome;
using scripted::ClosingBox;
using scripted::ErrorBox;
using scripted::ExtractionMessageBox;
using scripted::FailureBox;
using scripted::NotFoundBox;
using scripted::ScriptedPlatform;
using scripted::ShownBox;
using scripted::SuccessBox;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The space and the accented letter make the path a real test of the conversion to the library's
// text.
constexpr wchar_t kArchive[] = L"/srv/mises à jour/nimbal 2.zip";
constexpr wchar_t kTarget[] = L"/opt/nimbal/";
// The target folder followed directly by the program's name, as the folder already ends in a
// separator.
constexpr wchar_t kMainApplication[] = L"/opt/nimbal/Tarvo_Nimbal.exe";

// The stand-in library beside the test binary: the same module the
// extraction chain loads, so its script and records are shared. Each
// extraction prints `message` (when not empty), then reports `services`
// files, then returns `result`.
class LibraryDouble {
 public:
  // Holds its own copies of the two strings, so a test can keep it while the recording changes.
  struct Record {
    int32_t version_calls;
    int32_t extract_calls;
    int32_t honor_directories;  // as the option record held it
    std::string zip_file_name;
    std::string extract_dir;
  };

  // The steps hold a pointer into message_ and the control is given the address of steps_, so both
  // are members and not locals, and message_ is assigned before its c_str() is taken. A new script
  // replaces the former one entirely.
  void Script(int32_t result, int32_t services, const std::string& message = "") {
    message_ = message;
    steps_.clear();
    if (!message_.empty()) {
      steps_.push_back(
          nimbal::testing::PrintStep(message_.c_str(), static_cast<int32_t>(message_.size())));
    }
    // One step for each file: with 3 services the success box is expected to say "3".
    steps_.insert(steps_.end(), services, nimbal::testing::Step(DOUBLE_SERVICE));
    control_.Script(result, &steps_);
  }

  Record Seen() const {
    const DoubleRecording& r = control_.Recording();
    return {r.version_calls, r.extract_calls, r.option_slots[DOUBLE_SLOT_HONOR_DIRECTORIES], r.zip,
            r.dir};
  }

 private:
  nimbal::testing::DoubleControl control_;
  std::string message_;
  std::vector<DoubleStep> steps_;
};

// The platform and the library double are new for each test, but RunState is shared by the whole
// process. SetUp therefore resets it, otherwise the file count of one test would show in the boxes
// of the next. Unless a test says otherwise, the archive is found and the library succeeds with
// two files.
class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    RunState() = ExtractionRunState{};
    RunState().UpdateFailed = kTrue;  // the run must clear it
    platform.arguments = kArchive;
    library.Script(0, 2);
  }

  // The window is gone when this returns; the checks read what the scripted platform and the
  // library double recorded.
  void Run() {
    Frm_Main window(platform);
    window.Load();
  }

  ScriptedPlatform platform;
  LibraryDouble library;
};

TEST_F(UpdateRun, SuccessExtractsIntoTheInstallerFolderAndStartsTheMainApplication) {
  library.Script(0, 3);
  Run();

  EXPECT_EQ(platform.pending_message_rounds, 10);
  EXPECT_EQ(platform.banner.shows, 1);
  // The banner is centred across a screen 28800 twips wide and sits at its top: 14400 - 3937.5
  // gives 10462.5. These values are exact in binary, so comparing doubles for equality holds.
  EXPECT_THAT(platform.banner.moves, ElementsAre(std::pair(28800.0 / 2 - 7875.0 / 2, 0.0)));
  EXPECT_THAT(platform.searches, ElementsAre(kArchive));
  EXPECT_THAT(platform.boxes, ElementsAre(ClosingBox(), SuccessBox(L"3")));
  EXPECT_THAT(platform.starts, ElementsAre(kMainApplication));

  const LibraryDouble::Record seen = library.Seen();
  EXPECT_EQ(seen.version_calls, 1);
  EXPECT_EQ(seen.extract_calls, 1);
  EXPECT_EQ(seen.honor_directories, 1);
  EXPECT_EQ(seen.zip_file_name, platform::ToLibraryText(kArchive));
  EXPECT_EQ(seen.extract_dir, platform::ToLibraryText(kTarget));
}

TEST_F(UpdateRun, TheBannerIsTheWindowOfTheRun) {
  Run();
  ASSERT_TRUE(platform.banner.description.has_value());
  const platform::BannerDescription& banner = *platform.banner.description;
  EXPECT_EQ(banner.caption, L"Tools Ostrel Animateur");
  EXPECT_EQ(banner.label_text, L"Mise-à-jour du Nimbal");
  EXPECT_EQ(banner.client_width_twips, 7875);
  EXPECT_EQ(banner.client_height_twips, 405);
  EXPECT_EQ(banner.label_left_twips, 2310);
  EXPECT_EQ(banner.label_top_twips, 0);
  EXPECT_EQ(banner.font_name, L"Arial Rounded MT Bold");
  EXPECT_DOUBLE_EQ(banner.font_points, 15.75);
}

// Nothing is shown, searched or started, yet the run still clears the failure flag and handles its
// ten rounds of messages, so the test for a blank line comes after both.
TEST_F(UpdateRun, BlankCommandLineEndsWithNothingShown) {
  for (const wchar_t* blank : {L"", L" ", L"     "}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(blank)));
    ScriptedPlatform quiet;
    quiet.arguments = blank;
    // Set again in each pass, since the pass before has cleared it.
    RunState().UpdateFailed = kTrue;
    Frm_Main(quiet).Load();

    EXPECT_EQ(RunState().UpdateFailed, kFalse);
    EXPECT_EQ(quiet.pending_message_rounds, 10);
    EXPECT_EQ(quiet.banner.shows, 0);
    EXPECT_THAT(quiet.searches, IsEmpty());
    EXPECT_THAT(quiet.boxes, IsEmpty());
    EXPECT_THAT(quiet.starts, IsEmpty());
  }
  // Stands after the loop, so it covers the three blank texts together.
  EXPECT_EQ(library.Seen().extract_calls, 0);
}

// The argument text is the archive path as it stands, for the search, the
// library and the boxes alike.
TEST_F(UpdateRun, TheArchivePathIsUsedUnchanged) {
  // Outer spaces, quotes, wildcards and a leading tab must all survive: trimming or unquoting
  // would change the text seen by the search or by the library.
  for (const wchar_t* path : {L"update.zip  ", L"  update.zip", L"\"/srv/nimbal 2.zip\"",
                              L"/srv/nimbal*.zip", L"/srv/nimbal-?.zip", L"\tupdate.zip"}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(path)));
    ScriptedPlatform failing;
    failing.arguments = path;
    // The extraction is made to fail because the failure box repeats the archive path, which lets
    // the boxes be checked as well.
    library.Script(UNZIP_ERROR_FORMAT, 0, "damaged");
    Frm_Main(failing).Load();

    EXPECT_THAT(failing.searches, ElementsAre(path));
    EXPECT_EQ(library.Seen().zip_file_name, platform::ToLibraryText(path));
    EXPECT_THAT(failing.boxes, ElementsAre(ClosingBox(), ExtractionMessageBox(L"damaged"),
                                           FailureBox(path, kTarget)));
  }
}

TEST_F(UpdateRun, ArchiveNotFoundIsReportedAndNothingIsExtracted) {
  // Folders, hidden and system files come back from the search as not found.
  platform.search_outcome = FileSearchOutcome::kNotFound;
  Run();
  EXPECT_EQ(platform.banner.shows, 1);
  EXPECT_THAT(platform.boxes, ElementsAre(NotFoundBox(kArchive)));
  EXPECT_EQ(library.Seen().extract_calls, 0);
  EXPECT_THAT(platform.starts, IsEmpty());
}

// A search that fails is kept apart from one that finds nothing: this gives the general error box,
// the other the box naming the archive.
TEST_F(UpdateRun, FailedExistenceTestShowsTheErrorBox) {
  platform.search_outcome = FileSearchOutcome::kFailed;
  Run();
  EXPECT_THAT(platform.boxes, ElementsAre(ErrorBox()));
  EXPECT_EQ(library.Seen().extract_calls, 0);
  EXPECT_THAT(platform.starts, IsEmpty());
}

TEST_F(UpdateRun, NonZeroResultShowsTheLibraryMessageThenTheFailureBox) {
  struct Case {
    std::string printed;
    std::wstring shown;
  };
  // An extraction that printed nothing still brings up its message box, with an empty text. The
  // printed line end is passed on to the box, not trimmed.
  for (const Case& row :
       {Case{"", L""}, Case{"error: damaged archive\n", L"error: damaged archive\n"}}) {
    SCOPED_TRACE(row.printed);
    ScriptedPlatform failing;
    failing.arguments = kArchive;
    library.Script(UNZIP_ERROR_CHECKSUM, 1, row.printed);
    Frm_Main(failing).Load();

    // Compared with kFalse so that whatever other value marks the failure is accepted.
    EXPECT_NE(RunState().UpdateFailed, kFalse);
    EXPECT_THAT(failing.boxes, ElementsAre(ClosingBox(), ExtractionMessageBox(row.shown),
                                           FailureBox(kArchive, kTarget)));
    EXPECT_THAT(failing.starts, IsEmpty());
  }
}

// An archive without files is still a success: the count reads "0" and the main application
// starts.
TEST_F(UpdateRun, SuccessWithNoFileReportsZero) {
  library.Script(0, 0);
  Run();
  EXPECT_THAT(platform.boxes, ElementsAre(ClosingBox(), SuccessBox(L"0")));
  EXPECT_THAT(platform.starts, ElementsAre(kMainApplication));
}

TEST_F(UpdateRun, MainApplicationThatCannotStartShowsSuccessThenTheErrorBox) {
  platform.fail_start = true;
  Run();
  EXPECT_THAT(platform.boxes, ElementsAre(ClosingBox(), SuccessBox(L"2"), ErrorBox()));
  // The platform records the attempt even though it fails, so this shows that the start was tried
  // once and not repeated.
  EXPECT_THAT(platform.starts, ElementsAre(kMainApplication));
}

// The run joins folder and separator without looking at how the folder ends, so a drive root gets
// two separators in a row. The first half fails, to see the folder in the library call and in the
// failure box; the second succeeds, to see it in the path of the program started.
TEST_F(UpdateRun, FolderEndingInASeparatorGetsASecondOne) {
  platform.executable_folder = L"C:\\";
  platform.separator = L"\\";
  library.Script(UNZIP_ERROR_WRITE, 0);
  Run();
  EXPECT_EQ(library.Seen().extract_dir, std::string("C:\\\\"));
  EXPECT_EQ(platform.boxes.back(), FailureBox(kArchive, L"C:\\\\"));

  ScriptedPlatform succeeding;
  succeeding.arguments = kArchive;
  succeeding.executable_folder = L"C:\\";
  succeeding.separator = L"\\";
  library.Script(0, 1);
  Frm_Main(succeeding).Load();
  EXPECT_THAT(succeeding.starts, ElementsAre(L"C:\\\\Tarvo_Nimbal.exe"));
}

TEST_F(UpdateRun, ClosingRequestComesBeforeTheExtraction) {
  std::vector<int32_t> calls_at_each_box;
  // Called as each box appears, this notes how many extractions have begun: 0 at the request to
  // close the application, 1 at the success box. Checking the boxes after the run could not show
  // that order.
  platform.on_box = [&](const ShownBox&) {
    calls_at_each_box.push_back(library.Seen().extract_calls);
  };
  Run();
  EXPECT_THAT(calls_at_each_box, ElementsAre(0, 1));
}

// A box of ExtractArchive that cannot be shown is skipped; the run goes on.
TEST_F(UpdateRun, ExtractionMessageBoxThatFailsIsSkipped) {
  library.Script(UNZIP_ERROR_FORMAT, 0, "x");
  platform.on_box = [](const ShownBox& box) {
    // Only the box with this title throws. It still appears in the list below because the platform
    // records a box before calling on_box, and the failure box after it shows that the run went
    // on.
    if (box.title == L"Tarvo_Nimbal_Unzip") throw scripted::ScriptedFailure();
  };
  Run();
  EXPECT_THAT(platform.boxes,
              ElementsAre(ClosingBox(), ExtractionMessageBox(L"x"), FailureBox(kArchive, kTarget)));
}

// The banner is shown before the search, so a failure there ends the run with the error box alone,
// before the archive is looked for.
TEST_F(UpdateRun, FailingWindowStepShowsTheErrorBox) {
  platform.fail_show = true;
  Run();
  EXPECT_THAT(platform.boxes, ElementsAre(ErrorBox()));
  EXPECT_THAT(platform.searches, IsEmpty());
  EXPECT_EQ(library.Seen().extract_calls, 0);
}

TEST_F(UpdateRun, FileCountGoesOnAcrossExtractionsOfTheProcess) {
  // Set after SetUp has reset the state. The run adds to the count and does not restart it: 5 from
  // before and 2 now make the 7 in the box.
  RunState().ExtractedFileCount = 5;
  library.Script(0, 2);
  Run();
  EXPECT_EQ(platform.boxes.back(), SuccessBox(L"7"));
}

}  // namespace
}  // namespace nimbal
