#pragma once
// The installer's only window: a borderless banner carrying one label.
#include <memory>
#include <string>

namespace platform {

struct BannerDescription {
  std::wstring caption;       // never visible; the title of the run's boxes
  int client_width_twips;     // client area at 96 dpi: twips / 15 pixels
  int client_height_twips;
  std::wstring label_text;
  int label_left_twips;
  int label_top_twips;
  std::wstring font_name;
  double font_points;
};

class BannerWindow {
 public:
  virtual ~BannerWindow() = default;
  virtual void Show() = 0;                   // not modal
  virtual double OuterWidthTwips() const = 0;
  virtual void MoveTo(double left_twips, double top_twips) = 0;
};

// Created hidden. Throws nimbal::Failure when the window cannot be made.
std::unique_ptr<BannerWindow> CreateBannerWindow(const BannerDescription& description);

// Width of the primary screen, in twips.
double PrimaryScreenWidthTwips();

// Handles every window message waiting in the thread's queue, then returns.
void ProcessPendingMessages();

}  // namespace platform
