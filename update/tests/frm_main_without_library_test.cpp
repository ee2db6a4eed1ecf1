// The run with no library beside the installer: the extraction fails before
// the library has said anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extraction/extraction_run_state.h"
#include "scripted_platform.h"
#include "update/frm_main.h"

namespace nimbal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(UpdateRunWithoutLibrary, ShowsAnEmptyMessageThenTheFailureBox) {
  RunState() = ExtractionRunState{};
  scripted::ScriptedPlatform platform;
  platform.arguments = L"update.zip";
  Frm_Main(platform).Load();

  EXPECT_EQ(RunState().UpdateFailed, kTrue);
  EXPECT_THAT(platform.boxes,
              ElementsAre(scripted::ClosingBox(), scripted::ExtractionMessageBox(L""),
                          scripted::FailureBox(L"update.zip", L"/opt/nimbal/")));
  EXPECT_THAT(platform.starts, IsEmpty());
}

}  // namespace
}  // namespace nimbal
