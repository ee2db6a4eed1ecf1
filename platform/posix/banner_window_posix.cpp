// The banner as one line of the terminal; a printed line cannot move. Sizes are those of a 96 dpi
// screen whose width is the terminal's, one column taken as 8 pixels.
#include "platform/banner_window.h"
#include "platform/posix/terminal.h"

namespace platform {
namespace {

constexpr double kTwipsPerColumn = 8 * 15;

class TerminalBanner final : public BannerWindow {
 public:
  explicit TerminalBanner(const BannerDescription& description)
      : label_(description.label_text), width_twips_(description.client_width_twips) {}

  void Show() override {
    if (shown_) return;
    shown_ = true;
    WriteToTerminal(L"*** " + label_ + L" ***\n");
  }

  double OuterWidthTwips() const override { return width_twips_; }

  void MoveTo(double, double) override {}

 private:
  std::wstring label_;
  double width_twips_;
  bool shown_ = false;
};

}  // namespace

std::unique_ptr<BannerWindow> CreateBannerWindow(const BannerDescription& description) {
  return std::make_unique<TerminalBanner>(description);
}

double PrimaryScreenWidthTwips() { return TerminalColumns() * kTwipsPerColumn; }

void ProcessPendingMessages() {}

}  // namespace platform
