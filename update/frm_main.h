#pragma once
// The installer's only window, a thin banner, whose Load handling is the
// whole update run.
#include <memory>
#include <string>

#include "platform/banner_window.h"
#include "platform/message_box.h"
#include "update/update_platform.h"

namespace nimbal {

class Frm_Main {
 public:
  // Creates the window hidden. Throws nimbal::Failure when it cannot be made.
  explicit Frm_Main(UpdatePlatform& platform);

  // The update run. Returns when the program is to end, on every path.
  void Load();
  // What the run came to (update/exit_codes.h), once Load has returned.
  int ExitCode() const { return exit_code_; }

 private:
  void Run();
  void ExtractArchive(std::wstring archive_path, std::wstring target_folder);
  void ShowReport(const std::wstring& text, platform::MessageBoxIcon icon);

  UpdatePlatform& platform_;
  std::unique_ptr<platform::BannerWindow> window_;
  int exit_code_ = 0;
};

}  // namespace nimbal
