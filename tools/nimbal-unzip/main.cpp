// nimbal-unzip: extracts an archive with our UnZip library, bound and driven
// through its two entries the way the installer does it.
#include <exception>
#include <optional>
#include <variant>

#include "arguments.h"
#include "console.h"
#include "exit_status.h"
#include "extraction/unzip_library.h"
#include "platform/ansi_text.h"
#include "platform/failure.h"
#include "run.h"
#include "tool_options.h"

// Turns the parse outcome into an exit status: 0 for help and version, kExitUsage for a bad
// command line, else what Run returns or the code of the failure caught here.
int main(int argc, char** argv) {
  using namespace nimbal_unzip;
  std::unique_ptr<Console> console = MakeProcessConsole();
  const ParseOutcome outcome = ParseCommandLine(ProgramArguments(argc, argv));
  // Answered before the library object is created, so help and version do not depend on it.
  if (std::holds_alternative<HelpRequest>(outcome)) {
    console->Write(HelpText());
    return 0;
  }
  if (std::holds_alternative<VersionRequest>(outcome)) {
    console->Write(VersionText());
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&outcome)) {
    console->WriteError(L"nimbal-unzip : " + error->message + L"\nEssayez --help.\n");
    return kExitUsage;
  }
  // Empty at first so that construction happens inside the try block and a failure there gets its
  // own message and status.
  std::optional<nimbal::UnzipLibrary> library;
  try {
    library.emplace();
    // std::get throws std::bad_variant_access for another alternative, hence the early returns
    // above.
    return Run(std::get<ToolOptions>(outcome), *console, *library);
  } catch (const nimbal::Failure& failure) {
    // The description names the library file.
    console->WriteError(L"nimbal-unzip : bibliothèque inutilisable : " +
                        platform::FromLibraryText(failure.Description()) + L"\n");
    return kExitLibraryUnusable;
  } catch (const std::exception& error) {
    console->WriteError(L"nimbal-unzip : erreur interne : " +
                        platform::FromLibraryText(error.what()) + L"\n");
    return kExitInternal;
  }
}
