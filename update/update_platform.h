#pragma once
// Everything the update run asks of the system, bundled so that the run is
// one piece of code everywhere and can be driven by a scripted platform in
// tests. The system implementation forwards to the platform seam.
#include <memory>
#include <string>

#include "platform/banner_window.h"
#include "platform/file_search.h"
#include "platform/message_box.h"

namespace nimbal {

class UpdatePlatform {
 public:
  virtual ~UpdatePlatform() = default;

  virtual std::wstring CommandLineArguments() = 0;
  virtual std::wstring ExecutableFolder() = 0;
  virtual std::wstring PathSeparator() = 0;
  virtual void ProcessPendingMessages() = 0;
  virtual std::unique_ptr<platform::BannerWindow> CreateBannerWindow(
      const platform::BannerDescription& description) = 0;
  virtual double PrimaryScreenWidthTwips() = 0;
  virtual void ShowMessageBox(const platform::MessageBoxRequest& request) = 0;
  virtual platform::FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern) = 0;
  virtual void StartMaximized(const std::wstring& path) = 0;
};

// The real system, through the platform seam.
std::unique_ptr<UpdatePlatform> MakeSystemPlatform();

}  // namespace nimbal
