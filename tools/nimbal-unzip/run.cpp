#include "run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "exit_status.h"
#include "library_records.h"
#include "session.h"
#include "wipe.h"

namespace nimbal_unzip {
namespace {

// The first line of the file, taken as bytes in the library's encoding (a
// UTF-8 byte order mark is dropped).
std::optional<std::string> ReadPasswordFile(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  std::string line = content.substr(0, content.find_first_of("\r\n"));
  Wipe(content);
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return line;
}

void ShowVersion(Console& console, const UnzipVersionRecord& version) {
  const UnzipVersionField& v = version.library_version;
  console.Write(L"Bibliothèque " + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) +
                L"." + std::to_wstring(v.patch) + L"\n");
}

// A listing pass with nothing printed, whose entries make the progress total.
// A failure here is left to the real call to report.
void CollectTotals(const ToolOptions& options, Session& session,
                   Wiz_SingleEntryUnzipEntry extract) {
  ToolOptions listing = options;
  listing.list = true;
  listing.test = false;
  listing.comment = false;
  listing.verbosity = Verbosity::kQuiet;
  LibraryRecords records(listing);
  UnzipCallbackRecord callbacks = session.TotalsCallbacks();
  (void)extract(records.IncludeCount(), records.IncludeList(), records.ExcludeCount(),
                records.ExcludeList(), &records.Options(), &callbacks);
}

}  // namespace

int Run(const ToolOptions& options, Console& console, nimbal::UnzipLibrary& library) {
  SessionSettings settings;
  settings.ask_before_replacing = options.overwrite == OverwriteMode::kAsk;
  settings.show_progress = !options.list && console.OutputIsTerminal();
  if (options.password_file) {
    settings.file_password = ReadPasswordFile(*options.password_file);
    if (!settings.file_password) {
      console.WriteError(L"nimbal-unzip : fichier de mot de passe illisible : " +
                         *options.password_file + L"\n");
      return kExitPasswordFileUnreadable;
    }
  }
  // From here the session owns the password and wipes it on every way out.
  const bool show_progress = settings.show_progress;
  Session session(console, std::move(settings));

  // As the installer does: the version first, its answer unused but shown.
  UnzipVersionRecord version{};
  version.length = UNZIP_VERSION_RECORD_SIZE;
  if (library.UzpVersion2()(&version) == 0 && options.verbosity == Verbosity::kVerbose) {
    ShowVersion(console, version);
  }

  Wiz_SingleEntryUnzipEntry extract = library.Wiz_SingleEntryUnzip();
  if (show_progress) CollectTotals(options, session, extract);
  LibraryRecords records(options);
  UnzipCallbackRecord callbacks = session.Callbacks();
  const int32_t result =
      extract(records.IncludeCount(), records.IncludeList(), records.ExcludeCount(),
              records.ExcludeList(), &records.Options(), &callbacks);
  session.Finish();
  return result;
}

}  // namespace nimbal_unzip
