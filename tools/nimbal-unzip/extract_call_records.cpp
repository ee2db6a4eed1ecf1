/*
 * Translates the parsed command line into the option record and name lists that the library reads.
 * The texts are encoded into members first and the records then point into them, so the object
 * must outlive the call it is used for.
 */
#include "extract_call_records.h"

#include <cstddef>

#include "platform/ansi_text.h"

namespace nimbal_unzip {
namespace {

// Null for a text that was not given, as the library expects.
char* TextOrNull(std::string& text) { return text.empty() ? nullptr : text.data(); }

void Encode(const std::vector<std::wstring>& patterns, std::vector<std::string>& texts,
            UnzipNameList& list) {
  texts.reserve(patterns.size());
  // All texts are stored before any pointer is taken, since a growing vector would move them and
  // leave the list pointing at old memory.
  for (const std::wstring& pattern : patterns) texts.push_back(platform::ToLibraryText(pattern));
  for (std::size_t i = 0; i < texts.size() && i < UNZIP_NAME_LIST_LENGTH; ++i) {
    list.names[i] = texts[i].data();
  }
}

}  // namespace

ExtractCallRecords::ExtractCallRecords(const ToolOptions& options)
    : archive_(platform::ToLibraryText(options.archive)),
      destination_(platform::ToLibraryText(options.destination)) {
  UnzipOptionRecord& r = options_;
  // Each mode is spread over two flags; a mode named in neither comparison leaves both off.
  r.ExtractOnlyNewer = options.newer == NewerMode::kOnlyNewer;
  r.ExtractNewer = options.newer == NewerMode::kNewer;
  r.OverWriteFiles = options.overwrite == OverwriteMode::kAlways;
  r.PromptOverwrite = options.overwrite == OverwriteMode::kAsk;
  // The names alone are for scripts: no summary line among them.
  r.MessageLevel = options.verbosity == Verbosity::kQuiet || options.names_only ? 0 : 2;
  r.Verbose = options.verbosity == Verbosity::kVerbose;
  r.TestZip = options.test;
  r.ExtractList = options.list;
  r.DisplayComment = options.comment;
  r.HonorDirectories = !options.flat;
  r.CaseSensitive = !options.ignore_case;
  r.ZipFileName = TextOrNull(archive_);
  // An empty destination becomes a null ExtractDir, not a pointer to an empty text.
  r.ExtractDir = TextOrNull(destination_);
  Encode(options.include, include_, include_list_);
  Encode(options.exclude, exclude_, exclude_list_);
}

}  // namespace nimbal_unzip
