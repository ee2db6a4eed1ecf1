/*
 * Runs the installer from start to end: it checks the archive named on the command line, asks the
 * user to close the Nimbal, extracts into the program's own folder and starts the application
 * again. Load wraps Run and turns whatever escapes from it into a fixed box and exit code.
 * ExtractArchive works differently, skipping each step that fails. Two results come out of the
 * extraction: the UpdateFailed flag in RunState, which chooses the closing box, and exit_code_,
 * which is for whoever started the program.
 */
#include "update/frm_main.h"

#include <cstdint>
#include <string>

#include "extraction/cls_unzip.h"
#include "extraction/extraction_run_state.h"
#include "platform/failure.h"
#include "unzip32.h"
#include "update/exit_codes.h"

namespace nimbal {
namespace {

constexpr wchar_t kCaption[] = L"Tools Ostrel Animateur";
constexpr wchar_t kApplicationTitle[] = L"Tarvo_Nimbal_Unzip";
constexpr wchar_t kMainApplication[] = L"Tarvo_Nimbal.exe";
constexpr wchar_t kLineBreak[] = L"\r\n";
constexpr int kPendingMessageRounds = 10;

// A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and the client area is 525 by 27
// pixels.
platform::BannerDescription MainWindowDescription() {
  return {.caption = kCaption,
          .client_width_twips = 7875,
          .client_height_twips = 405,
          .label_text = L"Mise-à-jour du Nimbal",
          .label_left_twips = 2310,
          .label_top_twips = 0,
          .font_name = L"Arial Rounded MT Bold",
          .font_points = 15.75};
}

// Only the space character counts as blank here, not tabs.
bool IsBlank(const std::wstring& text) {
  // An empty text is blank too, as nothing but spaces is found in it.
  return text.find_first_not_of(L' ') == std::wstring::npos;
}

std::wstring NotFoundText(const std::wstring& archive_path) {
  return std::wstring(L"Fichier à dézipper non trouvé:") + kLineBreak + kLineBreak + archive_path;
}

std::wstring FailureText(const std::wstring& archive_path, const std::wstring& target_folder) {
  return std::wstring(
             L"La mise-à-jour a échoué. Veuillez dézipper manuellement le fichier suivant:") +
         kLineBreak + kLineBreak + archive_path + kLineBreak + kLineBreak + L"Dans le dossier: " +
         target_folder;
}

std::wstring SuccessText(int16_t file_count) {
  return std::wstring(L"La mise-à-jour est en place. Le Nimbal va être relancé.") + kLineBreak +
         kLineBreak + L"Nombre de fichiers extraits: " + std::to_wstring(file_count);
}

// A statement of ExtractArchive that fails is skipped; the next one runs.
template <typename Statement>
void Skipping(Statement statement) {
  // Swallows exceptions of every type. What the statement had done before it failed stays done, so
  // a caller that needs to know the outcome has to record it inside the statement.
  try {
    statement();
  } catch (...) {
  }
}

}  // namespace

// The window is made here, before Load, so a failure to make it is not caught by Load's handler
// and goes to whoever constructs the form.
Frm_Main::Frm_Main(UpdatePlatform& platform)
    : platform_(platform), window_(platform.CreateBannerWindow(MainWindowDescription())) {}

void Frm_Main::Load() {
  try {
    Run();
  } catch (...) {
    // Set before the box, so that the code stands even if the box fails as well. It replaces a
    // code that Run had already set.
    exit_code_ = kUpdateUnexpectedFailure;
    // One handler for every step: a fixed box, then the end of the program.
    try {
      ShowReport(L"La décompression de la mise-à-pour a échoué.", platform::MessageBoxIcon::kError);
    } catch (...) {
    }
  }
}

void Frm_Main::Run() {
  const std::wstring archive_path = platform_.CommandLineArguments();
  // The folder ends with the separator, so that the application's file name can be appended
  // directly at the end of Run.
  const std::wstring target_folder = platform_.ExecutableFolder() + platform_.PathSeparator();
  for (int round = 0; round < kPendingMessageRounds; ++round) platform_.ProcessPendingMessages();
  // Cleared before the extraction, so that the value read after it belongs to this run.
  RunState().UpdateFailed = kFalse;
  // Ends without window or box; the exit code is the only sign.
  if (IsBlank(archive_path)) {
    exit_code_ = kUpdateNoArchiveNamed;
    return;
  }

  window_->Show();
  // Centres the window along the top edge. On a screen 28800 twips wide, a window of 8000 starts
  // at 14400 - 4000 = 10400.
  window_->MoveTo(platform_.PrimaryScreenWidthTwips() / 2 - window_->OuterWidthTwips() / 2, 0);

  switch (platform_.FindOrdinaryFile(archive_path)) {
    case platform::FileSearchOutcome::kFound:
      break;
    case platform::FileSearchOutcome::kNotFound:
      exit_code_ = kUpdateArchiveNotFound;
      ShowReport(NotFoundText(archive_path), platform::MessageBoxIcon::kInformation);
      return;
    case platform::FileSearchOutcome::kFailed:
      // Ends in Load's handler, so a path that cannot be searched for gives the general failure
      // code, not the one for a missing archive.
      throw Failure(kBadFileNameFailure, "Frm_Main", "the archive path cannot be searched for");
  }

  ShowReport(L"Veuillez vous assurer que le Nimbal est fermé avant d'installer la mise-à-jour.",
             platform::MessageBoxIcon::kInformation);
  ExtractArchive(archive_path, target_folder);
  if (RunState().UpdateFailed != kFalse) {
    // The extraction was flagged as failed but left no code of its own. Without this line the
    // caller would read success while the user sees the failure box.
    if (exit_code_ == kUpdateDone) exit_code_ = UNZIP_ERROR_INTERNAL;
    ShowReport(FailureText(archive_path, target_folder), platform::MessageBoxIcon::kInformation);
    return;
  }
  ShowReport(SuccessText(RunState().ExtractedFileCount), platform::MessageBoxIcon::kInformation);
  platform_.StartMaximized(target_folder + kMainApplication);
}

void Frm_Main::ExtractArchive(std::wstring archive_path, std::wstring target_folder) {
  Cls_UnZip unzip;
  // Each step is wrapped on its own, so that a failing setter does not keep the next ones or the
  // extraction from running.
  Skipping([&] { unzip.SetZipFileName(archive_path); });
  Skipping([&] { unzip.SetExtractDir(target_folder); });
  Skipping([&] { unzip.SetHonorDirectories(kTrue); });
  // A call that fails instead of returning goes on inside the branch, so
  // the last message is shown in that case too.
  int32_t result = 0;
  // Needed because `result` stays 0 when the call throws, which would look like success.
  bool returned = false;
  Skipping([&] {
    result = unzip.Unzip(L"", L"");
    returned = true;
  });
  if (!returned || result != 0) {
    exit_code_ = returned ? result : UNZIP_ERROR_INTERNAL;
    // Covers fetching the message as well as showing it; if either fails, the exit code set above
    // is kept.
    Skipping([&] {
      platform_.ShowMessageBox({.text = unzip.GetLastMessage(),
                                .title = kApplicationTitle,
                                .icon = platform::MessageBoxIcon::kNone,
                                .set_foreground = false});
    });
  }
}

// For the installer's own reports: they carry the window's caption and come to the foreground,
// unlike the library message shown by ExtractArchive.
void Frm_Main::ShowReport(const std::wstring& text, platform::MessageBoxIcon icon) {
  platform_.ShowMessageBox({.text = text, .title = kCaption, .icon = icon, .set_foreground = true});
}

}  // namespace nimbal
