/*
 * Carries out one request: it lists, tests or prints archives, or extracts them together.
 * RunExtraction resolves the paths and ProcessArchives picks the route. Reading handles one
 * archive at a time, so what was reported for earlier archives stands when a later one fails.
 * Extraction first opens every archive and checks every selected entry, then passes all selections
 * to ExtractEntries in a single call. Both routes choose entries through SelectEntries, whose
 * result points into the archives, so these must outlive it. Errors travel up as return values and
 * the first one ends the run.
 */
#include "engine/extraction.h"

#include <algorithm>

#include "engine/archive_paths.h"
#include "engine/archive_run.h"
#include "engine/entry_copy.h"
#include "engine/french_counts.h"
#include "engine/name_pattern.h"
#include "engine/target_plan.h"
#include "engine/wrong_password.h"

namespace unzip {
namespace {

// An empty pattern list matches nothing. That suits exclude, but an empty include list has to mean
// "everything", so the caller tests for it separately.
bool Matches(const std::vector<std::string>& patterns, const std::string& name,
             bool case_sensitive) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return MatchPattern(pattern, name, case_sensitive);
  });
}

std::vector<const ZipEntry*> SelectEntries(const ZipArchive& archive, const ExtractOptions& o) {
  std::vector<const ZipEntry*> selected;
  for (const ZipEntry& entry : archive.entries()) {
    if (!o.include.empty() && !Matches(o.include, entry.name, o.case_sensitive)) continue;
    // Exclusion wins: a name that matches both lists is dropped.
    if (Matches(o.exclude, entry.name, o.case_sensitive)) continue;
    selected.push_back(&entry);
  }
  return DropRepeatedRecords(selected);
}

// Goes through the whole selection before any entry is opened, so an unsupported method in the
// last entry fails the archive before the first is read. Folders have no contents to decode and
// are passed over.
Status CheckMethods(const std::vector<const ZipEntry*>& entries) {
  for (const ZipEntry* entry : entries)
    if (!IsFolderEntry(*entry))
      if (Status s = SupportedMethod(*entry); !s) return s;
  return Status::Ok();
}

// Folder entries are listed and counted here, while ReadEntries skips them, so the two totals can
// differ for the same archive. An empty selection still gives a summary, starting with "0 entrée,
// 0 octet".
Status ListEntries(ArchiveRun& run, const std::vector<const ZipEntry*>& entries) {
  uint64_t uncompressed = 0, compressed = 0;
  for (const ZipEntry* entry : entries) {
    uncompressed += entry->uncompressed_size;
    compressed += entry->compressed_size;
    ListingLine line;
    line.uncompressed_size = entry->uncompressed_size;
    line.compressed_size = entry->compressed_size;
    line.time = SplitDosDateTime(entry->dos_date, entry->dos_time);
    line.name = entry->name;
    line.method = std::string(MethodName(*entry));
    line.crc32 = entry->crc32;
    line.encrypted = entry->encrypted();
    run.reporter.List(line);
  }
  run.reporter.Summary("Total : " + Counted(entries.size(), "entrée", "entrées") + ", " +
                       Counted(uncompressed, "octet", "octets") + ", " +
                       Counted(compressed, "octet compressé", "octets compressés") + ".");
  return Status::Ok();
}

// A false answer from the reporter is a request to stop. It becomes a kAborted error, which ends
// the run like any other failure.
Status Announce(ArchiveRun& run, const ZipEntry& entry) {
  if (run.reporter.Announce(entry.name, entry.uncompressed_size)) return Status::Ok();
  return Error{ErrorKind::kAborted, "Extraction interrompue à la demande."};
}

// Test mode, or contents to the print callback.
Status ReadEntries(ArchiveRun& run, const std::vector<const ZipEntry*>& entries) {
  bool to_print = run.options.to_print_callback;
  std::size_t count = 0;
  for (const ZipEntry* entry : entries) {
    if (IsFolderEntry(*entry)) continue;
    if (Status s = Announce(run, *entry); !s) return s;
    Result<std::unique_ptr<EntryReader>> reader = run.passwords.Open(run.archive, *entry);
    if (!reader) return reader.error();
    // Line ends are converted only for text entries that are being printed; a test reads the
    // contents unconverted. The sink accepts every piece, and in test mode it drops them, since
    // reading to the end is the whole purpose.
    Result<uint64_t> copied =
        CopyEntry(**reader, to_print && run.options.convert_line_ends && entry->is_text,
                  [&](std::span<const uint8_t> piece) {
                    if (to_print) run.reporter.Raw(piece);
                    return Status::Ok();
                  });
    if (!copied) return BlameWrongPassword(copied.error(), *entry);
    run.reporter.Detail((to_print ? "  lu : " : "  vérifié : ") + entry->name);
    // Reached only after a complete copy. Any failure returns earlier, so the summary below can
    // say "sans erreur" for all the files counted.
    ++count;
  }
  if (!to_print)
    run.reporter.Summary(Counted(count, "fichier vérifié", "fichiers vérifiés") + ", sans erreur.");
  return Status::Ok();
}

Result<ZipArchive> OpenArchive(FileSystem& fs, const std::string& path) {
  Result<std::unique_ptr<InputFile>> file = fs.OpenToRead(path);
  if (!file) return file.error();
  return ZipArchive::Read(std::move(*file));
}

void ShowComment(ArchiveRun& run) {
  if (run.options.display_comment && !run.archive.comment().empty())
    run.reporter.Comment(run.archive.comment());
}

// Lists, tests or prints one archive.
Status ReadArchive(const std::string& path, const ExtractOptions& options, Reporter& reporter,
                   FileSystem& fs, PasswordKeeper& passwords) {
  Result<ZipArchive> archive = OpenArchive(fs, path);
  if (!archive) return archive.error();
  passwords.StartArchive();
  ArchiveRun run{options, reporter, fs, passwords, *archive};
  ShowComment(run);
  std::vector<const ZipEntry*> entries = SelectEntries(*archive, options);
  // Listing leaves before CheckMethods, so an archive with an unsupported method can still be
  // listed. It also takes precedence when test or print is requested too.
  if (options.list_only) {
    reporter.Summary("Archive : " + path);
    return ListEntries(run, entries);
  }
  if (Status s = CheckMethods(entries); !s) return s;
  return ReadEntries(run, entries);
}

// Every archive belongs to one update: a damaged one stops the run before
// anything is written.
Status ExtractArchives(const std::vector<std::string>& paths, const ExtractOptions& options,
                       Reporter& reporter, FileSystem& fs, PasswordKeeper& passwords) {
  // All archives are opened before any entry is selected. Growing this vector may move its
  // elements, so pointers or references into them are taken only once it has its final size.
  std::vector<ZipArchive> archives;
  for (const std::string& path : paths) {
    Result<ZipArchive> archive = OpenArchive(fs, path);
    if (!archive) return archive.error();
    archives.push_back(std::move(*archive));
  }
  std::vector<SelectedEntries> selected;
  for (const ZipArchive& archive : archives) {
    ArchiveRun run{options, reporter, fs, passwords, archive};
    ShowComment(run);
    std::vector<const ZipEntry*> entries = SelectEntries(archive, options);
    // A failure here, even in the last archive, returns before ExtractEntries is called for any of
    // them.
    if (Status s = CheckMethods(entries); !s) return s;
    selected.push_back({run, std::move(entries)});
  }
  return ExtractEntries(selected);
}

Status ProcessArchives(const std::vector<std::string>& paths, const ExtractOptions& options,
                       Reporter& reporter, FileSystem& fs) {
  PasswordKeeper passwords(reporter);
  // Any one of the three flags selects the reading route; extraction is what remains when none is
  // set.
  if (!options.list_only && !options.test_only && !options.to_print_callback)
    return ExtractArchives(paths, options, reporter, fs, passwords);
  for (const std::string& path : paths)
    if (Status s = ReadArchive(path, options, reporter, fs, passwords); !s) return s;
  return Status::Ok();
}

}  // namespace

Status RunExtraction(const ExtractOptions& options, Reporter& reporter, FileSystem& fs) {
  Result<std::vector<std::string>> paths = ArchivePaths(fs, options.archive_path);
  // A failure to resolve the paths is turned into a Status, so it goes through the same report
  // below as a failure while processing.
  Status result = paths ? ProcessArchives(*paths, options, reporter, fs) : Status(paths.error());
  if (!result) reporter.Failure(result.error());
  return result;
}

}  // namespace unzip
