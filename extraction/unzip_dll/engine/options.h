#pragma once
// What one call of Wiz_SingleEntryUnzip is asked to do, in our own form.
//
// Our meaning of each slot of UnzipOptionRecord (a slot is "on" when it is
// non-zero):
// - ExtractOnlyNewer: only entries whose file already exists and is older
//   than the entry. ExtractNewer: entries whose file is missing or older.
//   Both off: every selected entry.
// - OverWriteFiles on: existing files are replaced without a question.
//   Off with PromptOverwrite on: the replace callback is asked with the
//   file's name; 100 skips the file, 102 replaces it, 103 replaces it and
//   every later one, 104 skips it and every later one, any other answer
//   skips. Both off: existing files are left alone (not an error).
// - HonorDirectories off: every file lands directly in the destination and
//   folder entries are ignored; two entries then landing on one name are
//   refused like duplicates.
// - SpaceToUnderScore: spaces in the names written become underscores.
// - ConvertCRtoCRLF: entries flagged as text get CR LF line ends.
// - TestZip: every selected entry is read and verified; nothing is written.
// - ExtractList: the listing callback gets one call per selected entry;
//   nothing is written.
// - WriteToStdOut: entry contents go to the print callback, not to files.
// - DisplayComment: the archive comment goes to the print callback first.
// - MessageLevel 0: errors only; 1: errors and a one-line summary; 2 and
//   more: also a line per skipped or refused file. Verbose: also a line per
//   entry done.
// - CaseSensitive off: the name lists match without regard to case. Their
//   patterns take '*', '?' and '[...]' ('[!...]' negates); '/' is matched
//   like any other character. Empty lists select every entry; an entry is
//   taken when it matches the include list (or that list is empty) and does
//   not match the exclude list.
// - Privilege: accepted and ignored (no ownership or ACL is restored).
// - ZipFileName holding '*' or '?': every matching archive of its folder is
//   processed, in name order; the call fails if none matches.
#include <cstdint>
#include <string>
#include <vector>

namespace unzip {

enum class OverwritePolicy { kSkip, kAlways, kAsk };
enum class FreshnessFilter { kAll, kOnlyNewerExisting, kNewerOrMissing };

struct ExtractOptions {
  std::string archive_path;  // UTF-8
  std::string destination;   // UTF-8; empty means the current folder
  FreshnessFilter freshness = FreshnessFilter::kAll;
  OverwritePolicy overwrite = OverwritePolicy::kSkip;
  bool honor_directories = true;
  bool space_to_underscore = false;
  bool convert_line_ends = false;
  bool test_only = false;
  bool list_only = false;
  bool to_print_callback = false;
  bool display_comment = false;
  int32_t message_level = 0;
  bool verbose = false;
  bool case_sensitive = true;
  std::vector<std::string> include;  // UTF-8 patterns
  std::vector<std::string> exclude;

  bool WritesFiles() const { return !test_only && !list_only && !to_print_callback; }
};

}  // namespace unzip
