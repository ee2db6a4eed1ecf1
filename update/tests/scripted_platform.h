/*
 * Stands in for the system during an update run: a test fills in the answers, runs the window,
 * then compares the records. Calls are appended in the order they come, so a whole sequence can be
 * checked at once. Message boxes are reduced to plain ShownBox values, and the functions at the
 * end build the expected ones. The banner window writes into its platform's records, which
 * therefore survive the window, but the platform must outlive it.
 */
#pragma once
// A platform for the update run whose answers the test sets and which
// records what the run asked of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "update/update_platform.h"

namespace nimbal::scripted {

struct ShownBox {
  std::wstring text;
  std::wstring title;
  platform::MessageBoxIcon icon;
  bool set_foreground;
  bool operator==(const ShownBox&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShownBox.
inline void PrintTo(const ShownBox& box, std::ostream* out) {
  *out << "box(icon " << static_cast<int>(box.icon) << ", foreground " << box.set_foreground
       << ", title \"" << ::testing::PrintToString(box.title) << "\", text "
       << ::testing::PrintToString(box.text) << ")";
}

struct BannerRecord {
  // Empty until a window is created, which lets a test tell "no window" from a window with default
  // values.
  std::optional<platform::BannerDescription> description;
  int shows = 0;
  std::vector<std::pair<double, double>> moves;
};

inline Failure ScriptedFailure() {
  return Failure(kPlatformFailure, "scripted", "scripted failure");
}

class ScriptedPlatform final : public UpdatePlatform {
 public:
  // Answers.
  std::wstring arguments;
  std::wstring executable_folder = L"/opt/nimbal";
  std::wstring separator = L"/";
  // At 1440 twips to the inch this is 20 inches, or 1920 pixels at 96 dpi.
  double screen_width_twips = 28800;
  double banner_width_twips = 7875;
  platform::FileSearchOutcome search_outcome = platform::FileSearchOutcome::kFound;
  bool fail_show = false;
  bool fail_start = false;
  std::function<void(const ShownBox&)> on_box;  // may throw to fail the box

  // Records.
  int pending_message_rounds = 0;
  BannerRecord banner;
  std::vector<std::wstring> searches;
  std::vector<ShownBox> boxes;
  std::vector<std::wstring> starts;

  std::wstring CommandLineArguments() override { return arguments; }
  std::wstring ExecutableFolder() override { return executable_folder; }
  std::wstring PathSeparator() override { return separator; }
  void ProcessPendingMessages() override { ++pending_message_rounds; }
  std::unique_ptr<platform::BannerWindow> CreateBannerWindow(
      const platform::BannerDescription& description) override {
    // A second window would replace the description, while the shows and moves of both would add
    // up.
    banner.description = description;
    return std::make_unique<Banner>(*this);
  }
  double PrimaryScreenWidthTwips() override { return screen_width_twips; }
  void ShowMessageBox(const platform::MessageBoxRequest& request) override {
    const ShownBox box{request.text, request.title, request.icon, request.set_foreground};
    // Recorded before on_box runs, so a box that is made to fail still counts as asked for.
    boxes.push_back(box);
    if (on_box) on_box(box);
  }
  platform::FileSearchOutcome FindOrdinaryFile(const std::wstring& pattern) override {
    searches.push_back(pattern);
    return search_outcome;
  }
  void StartMaximized(const std::wstring& path) override {
    // Recorded first for the same reason: a start that fails leaves its path behind.
    starts.push_back(path);
    if (fail_start) throw Failure(kFileNotFoundFailure, "scripted", "no such program");
  }

 private:
  class Banner final : public platform::BannerWindow {
   public:
    explicit Banner(ScriptedPlatform& owner) : owner_(owner) {}
    void Show() override {
      // The other way round from boxes and starts: a failing Show is not counted, and shows stays
      // 0.
      if (owner_.fail_show) throw ScriptedFailure();
      ++owner_.banner.shows;
    }
    double OuterWidthTwips() const override { return owner_.banner_width_twips; }
    void MoveTo(double left, double top) override { owner_.banner.moves.emplace_back(left, top); }

   private:
    ScriptedPlatform& owner_;
  };
};

// The boxes of the run, as the user sees them.
inline const wchar_t kCaption[] = L"Tools Ostrel Animateur";

// The run's own reports differ only in their text; caption, icon and foreground flag are fixed
// here.
inline ShownBox ReportBox(std::wstring text) {
  return {std::move(text), kCaption, platform::MessageBoxIcon::kInformation, true};
}

inline ShownBox ErrorBox() {
  return {L"La décompression de la mise-à-pour a échoué.", kCaption,
          platform::MessageBoxIcon::kError, true};
}

inline ShownBox ClosingBox() {
  return ReportBox(
      L"Veuillez vous assurer que le Nimbal est fermé avant d'installer la mise-à-jour.");
}

// Lines are parted by "\r\n" in the box text itself.
inline ShownBox NotFoundBox(const std::wstring& path) {
  return ReportBox(L"Fichier à dézipper non trouvé:\r\n\r\n" + path);
}

// The folder is given with its final separator, as in "/opt/nimbal/", since that is how the run
// shows it.
inline ShownBox FailureBox(const std::wstring& path, const std::wstring& folder) {
  return ReportBox(
      L"La mise-à-jour a échoué. Veuillez dézipper manuellement le fichier suivant:\r\n\r\n" +
      path + L"\r\n\r\nDans le dossier: " + folder);
}

inline ShownBox SuccessBox(const std::wstring& count) {
  return ReportBox(
      L"La mise-à-jour est en place. Le Nimbal va être relancé.\r\n\r\nNombre de fichiers "
      L"extraits: " +
      count);
}

// Title, icon and foreground flag all differ from the run's own boxes, so the two kinds cannot be
// mistaken for each other in a list.
inline ShownBox ExtractionMessageBox(std::wstring text) {
  return {std::move(text), L"Tarvo_Nimbal_Unzip", platform::MessageBoxIcon::kNone, false};
}

}  // namespace nimbal::scripted
