#include "run.h"

#include <optional>
#include <string>

#include "environment/secret_wipe.h"
#include "exit_status.h"
#include "extract_call_records.h"
#include "front_end_link.h"
#include "password_file.h"
#include "session.h"

namespace nimbal_unzip {
namespace {

void ShowVersion(Console& console, const UnzipVersionRecord& version) {
  const UnzipVersionField& v = version.library_version;
  console.Write(L"Bibliothèque " + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) +
                L"." + std::to_wstring(v.patch) + L"\n");
}

// A listing pass with nothing printed: its entries make the progress total
// and tell whether the patterns left anything. A failure here is left to
// the real call to report; nullopt then.
std::optional<uint64_t> CountSelected(const ToolOptions& options, Session& session,
                                      Wiz_SingleEntryUnzipEntry extract) {
  ToolOptions listing = options;
  listing.list = true;
  listing.test = false;
  listing.comment = false;
  listing.verbosity = Verbosity::kQuiet;
  ExtractCallRecords records(listing);
  UnzipCallbackRecord callbacks = session.TotalsCallbacks();
  const int32_t result =
      extract(records.IncludeCount(), records.IncludeList(), records.ExcludeCount(),
              records.ExcludeList(), &records.Options(), &callbacks);
  if (result != 0) return std::nullopt;
  return session.CountedEntries();
}

bool HasPatterns(const ToolOptions& options) {
  return !options.include.empty() || !options.exclude.empty();
}

// What the person is told once the library has returned, beyond its own
// lines; the exit status may change with it.
int Conclude(const ToolOptions& options, Console& console, const Session& session, int result) {
  if (console.Interrupted()) {
    if (result == 0 && !options.list && !options.test) {
      console.WriteError(
          L"Ctrl-C reçu après le point de non-retour : l'extraction a été menée à son terme.\n");
      return 0;
    }
    console.WriteError(L"Interrompu : rien n'a été modifié dans le dossier de destination.\n");
    return UNZIP_ERROR_ABORTED;
  }
  if (result == UNZIP_ERROR_PASSWORD && session.PasswordNeedsAFile())
    console.WriteError(
        L"Sans terminal, le mot de passe se donne dans un fichier : --password-file FICHIER "
        L"(sa première ligne).\n");
  return result;
}

}  // namespace

int Run(const ToolOptions& options, Console& console, nimbal::UnzipLibrary& library) {
  SessionSettings settings;
  settings.ask_before_replacing = options.overwrite == OverwriteMode::kAsk;
  settings.show_progress = !options.list && console.OutputIsTerminal();
  settings.names_only = options.names_only;
  if (options.password_file) {
    settings.file_password.emplace();
    if (!ReadPasswordFile(*options.password_file, *settings.file_password)) {
      console.WriteError(L"nimbal-unzip : fichier de mot de passe illisible : " +
                         *options.password_file + L"\n");
      return kExitPasswordFileUnreadable;
    }
  }
  // From here the session owns the password and wipes it on every way out.
  const bool show_progress = settings.show_progress;
  Session session(console, std::move(settings));
  if (settings.file_password) unzip::WipeSecret(*settings.file_password);  // what the move left

  // As the installer does: the version first, its answer unused but shown.
  UnzipVersionRecord version{};
  version.length = UNZIP_VERSION_RECORD_SIZE;
  if (library.UzpVersion2()(&version) == 0 && options.verbosity == Verbosity::kVerbose) {
    ShowVersion(console, version);
  }

  Wiz_SingleEntryUnzipEntry extract = library.Wiz_SingleEntryUnzip();
  FrontEndLink link(library, console, session, show_progress);
  if (show_progress || HasPatterns(options)) {
    const std::optional<uint64_t> selected = CountSelected(options, session, extract);
    if (selected && *selected == 0 && HasPatterns(options) && !console.Interrupted()) {
      console.WriteError(
          L"nimbal-unzip : aucune entrée de l'archive ne correspond à "
          L"--include / --exclude ; rien n'a été fait.\n");
      return kExitNothingMatched;
    }
  }
  ExtractCallRecords records(options);
  UnzipCallbackRecord callbacks = session.Callbacks();
  if (show_progress) link.StartTicking();
  int32_t result = UNZIP_ERROR_ABORTED;
  if (!console.Interrupted())
    result = extract(records.IncludeCount(), records.IncludeList(), records.ExcludeCount(),
                     records.ExcludeList(), &records.Options(), &callbacks);
  console.RunEnded();
  session.Finish();
  return Conclude(options, console, session, result);
}

}  // namespace nimbal_unzip
