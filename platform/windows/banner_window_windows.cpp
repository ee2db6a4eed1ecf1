/*
 * Shows a small borderless window with one line of text, placed and measured in twips while
 * Windows works in pixels. CreateBannerWindow returns it hidden; the constructor registers the
 * class, creates the frame, makes the font and then the label, since the label needs both the
 * frame as its parent and the font for its size. The screen's resolution is read once per banner
 * and used for all its conversions. Painting and input reach the banner through the thread's
 * message queue, which ProcessPendingMessages empties on request.
 */
#include <windows.h>

#include <cmath>

#include "platform/banner_window.h"
#include "platform/windows/ui_failure.h"
#include "platform/windows/ui_handles.h"
#include "platform/windows/ui_resources.h"

namespace platform {
namespace {

constexpr wchar_t kBannerClass[] = L"NimbalBanner";
constexpr double kTwipsPerInch = 1440.0;
constexpr wchar_t kFallbackFont[] = L"Arial";

// Logical pixels per inch of the screen; the manifest makes this the real
// one rather than a virtualised 96.
int ScreenDpi() {
  ScreenDc screen;
  const int dpi = screen.Get() == nullptr ? 0 : GetDeviceCaps(screen.Get(), LOGPIXELSX);
  return dpi > 0 ? dpi : 96;
}

// Rounds to the nearest pixel: at 96 dpi a pixel is 15 twips, so 1000 twips give 66.67, hence 67
// pixels, and converting back gives 1005.
int TwipsToPixels(double twips, int dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

double PixelsToTwips(int pixels, int dpi) { return pixels * kTwipsPerInch / dpi; }

int CALLBACK MarkFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontInstalled(const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = ANSI_CHARSET;
  lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
  ScreenDc screen;
  bool found = false;
  EnumFontFamiliesExW(screen.Get(), &wanted, MarkFontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

OwnedFont CreateLabelFont(const BannerDescription& description, int dpi) {
  LOGFONTW font{};
  // A negative height asks for the character height without internal leading, which is what a
  // point size means: 12 points at 96 dpi give -16.
  font.lfHeight = -static_cast<LONG>(std::lround(description.font_points * dpi / 72.0));
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = ANSI_CHARSET;
  // GDI would silently substitute some font of its own for a missing face, so the fallback is
  // chosen here.
  const std::wstring face =
      FontInstalled(description.font_name) ? description.font_name : kFallbackFont;
  lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
  OwnedFont created(CreateFontIndirectW(&font));
  if (!created.Valid()) throw LastErrorFailure("CreateBannerWindow", face);
  return created;
}

// The label sizes itself to its text on one line, like an auto-sized label.
SIZE TextSize(const std::wstring& text, HFONT font) {
  ScreenDc screen;
  // The text must be measured in the label's font, and the previous font goes back before the
  // device context is given up.
  const HGDIOBJ previous = SelectObject(screen.Get(), font);
  RECT bounds{};
  // DT_CALCRECT only computes the rectangle and draws nothing. DT_NOPREFIX matches the label's
  // SS_NOPREFIX, so an '&' is measured as it is shown.
  DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(screen.Get(), previous);
  return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

LRESULT CALLBACK BannerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CTLCOLORSTATIC) {
    // A transparent label: no background of its own, the window's shows.
    const HDC dc = reinterpret_cast<HDC>(wparam);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HICON LoadProgramIcon(int size_metric) {
  const int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                       MAKEINTRESOURCEW(NIMBAL_ICON_RESOURCE), IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR | LR_SHARED));
}

void RegisterBannerClass() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // A class name can be registered once per module, so a second banner reuses the class instead of
  // failing.
  if (GetClassInfoExW(instance, kBannerClass, &existing)) return;
  WNDCLASSEXW banner_class{};
  banner_class.cbSize = sizeof(banner_class);
  banner_class.lpfnWndProc = BannerProc;
  banner_class.hInstance = instance;
  banner_class.hIcon = LoadProgramIcon(SM_CXICON);
  banner_class.hIconSm = LoadProgramIcon(SM_CXSMICON);
  banner_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  banner_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  banner_class.lpszClassName = kBannerClass;
  if (RegisterClassExW(&banner_class) == 0) throw LastErrorFailure("CreateBannerWindow");
}

class WindowsBanner final : public BannerWindow {
 public:
  explicit WindowsBanner(const BannerDescription& description) : dpi_(ScreenDpi()) {
    RegisterBannerClass();
    CreateFrame(description);
    font_ = CreateLabelFont(description, dpi_);
    CreateLabel(description);
  }

  void Show() override {
    ShowWindow(window_.Get(), SW_SHOWNORMAL);
    // Sends any pending paint straight to the window procedure, so the background appears even
    // before the queue is next processed.
    UpdateWindow(window_.Get());
  }

  double OuterWidthTwips() const override {
    RECT outer{};
    if (!GetWindowRect(window_.Get(), &outer)) throw LastErrorFailure("OuterWidthTwips");
    return PixelsToTwips(outer.right - outer.left, dpi_);
  }

  void MoveTo(double left_twips, double top_twips) override {
    // The flags make Windows ignore the null sibling and the zero size, so only the position
    // changes and the focus stays where it is.
    if (!SetWindowPos(window_.Get(), nullptr, TwipsToPixels(left_twips, dpi_),
                      TwipsToPixels(top_twips, dpi_), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      throw LastErrorFailure("MoveTo");
    }
  }

 private:
  void CreateFrame(const BannerDescription& description) {
    constexpr DWORD kStyle = WS_POPUP;            // no title bar, frame or sizing border
    constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;  // no taskbar button
    RECT frame{0, 0, TwipsToPixels(description.client_width_twips, dpi_),
               TwipsToPixels(description.client_height_twips, dpi_)};
    // These styles have no border, so the outer size equals the client size; the call keeps the
    // client area right should the styles change.
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    window_ = OwnedWindow(CreateWindowExW(
        kExStyle, kBannerClass, description.caption.c_str(), kStyle, 0, 0, frame.right - frame.left,
        frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window_.Valid()) throw LastErrorFailure("CreateBannerWindow");
    // The class icon covers the window; set it too for the Alt+Tab list.
    if (HICON big = LoadProgramIcon(SM_CXICON)) {
      SendMessageW(window_.Get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
  }

  void CreateLabel(const BannerDescription& description) {
    const SIZE text = TextSize(description.label_text, font_.Get());
    // No handle is kept: as a child window the label is destroyed with the frame.
    const HWND label =
        CreateWindowExW(0, L"STATIC", description.label_text.c_str(),
                        WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                        TwipsToPixels(description.label_left_twips, dpi_),
                        TwipsToPixels(description.label_top_twips, dpi_), text.cx, text.cy,
                        window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (label == nullptr) throw LastErrorFailure("CreateBannerWindow");
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  }

  int dpi_;
  OwnedFont font_;      // outlives the label: declared before the window
  OwnedWindow window_;  // destroyed first, with its label
};

}  // namespace

std::unique_ptr<BannerWindow> CreateBannerWindow(const BannerDescription& description) {
  return std::make_unique<WindowsBanner>(description);
}

double PrimaryScreenWidthTwips() {
  // 1920 pixels at 96 dpi make 28800 twips, the same unit as OuterWidthTwips and MoveTo.
  const int pixels = GetSystemMetrics(SM_CXSCREEN);
  if (pixels <= 0)
    throw nimbal::Failure(nimbal::kPlatformFailure, "PrimaryScreenWidthTwips",
                          "the primary screen has no width");
  return PixelsToTwips(pixels, ScreenDpi());
}

void ProcessPendingMessages() {
  MSG message;
  // Takes messages for every window of the calling thread and returns once none is waiting, so it
  // does not block for new ones.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace platform
