/*
 * Connects the update run to the real system: each method of SystemPlatform passes its call on to
 * the function of the platform library that does the work. The class holds no state, and callers
 * get it only as an UpdatePlatform from MakeSystemPlatform, so a test can put a scripted one in
 * its place.
 */
#include "platform/banner_window.h"
#include "platform/command_line.h"
#include "platform/executable_folder.h"
#include "platform/file_search.h"
#include "platform/message_box.h"
#include "platform/process_start.h"
#include "update/update_platform.h"

namespace nimbal {
namespace {

class SystemPlatform final : public UpdatePlatform {
 public:
  // The platform:: prefix is required: inside the class the bare name would find this method and
  // call itself without end.
  std::wstring CommandLineArguments() override { return platform::CommandLineArguments(); }
  std::wstring ExecutableFolder() override { return platform::ExecutableFolder(); }
  std::wstring PathSeparator() override { return std::wstring(1, platform::kPathSeparator); }
  void ProcessPendingMessages() override { platform::ProcessPendingMessages(); }
  std::unique_ptr<platform::BannerWindow> CreateBannerWindow(
      const platform::BannerDescription& description) override {
    return platform::CreateBannerWindow(description);
  }
  double PrimaryScreenWidthTwips() override { return platform::PrimaryScreenWidthTwips(); }
  void ShowMessageBox(const platform::MessageBoxRequest& request) override {
    platform::ShowMessageBox(request);
  }
  platform::FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern) override {
    return platform::FindOrdinaryFile(pattern);
  }
  void StartMaximized(const std::wstring& path) override { platform::StartMaximized(path); }
};

}  // namespace

std::unique_ptr<UpdatePlatform> MakeSystemPlatform() { return std::make_unique<SystemPlatform>(); }

}  // namespace nimbal
