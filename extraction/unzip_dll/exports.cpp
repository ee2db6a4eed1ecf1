// The library's two entries: unwrap the records, run the C++ core, map the
// result. Nothing thrown inside ever leaves through here.
#include <zlib.h>

#include <cstring>
#include <new>

#include "engine/extraction.h"
#include "engine/options_from_record.h"
#include "engine/reporter.h"
#include "environment/file_system.h"
#include "support/error.h"
#include "unzip32.h"

namespace {

constexpr UnzipVersionField kLibraryVersion = {1, 0, 0, 0};
constexpr UnzipVersionField kFormatVersion = {4, 5, 0, 0};  // the ZIP features we read
constexpr UnzipVersionField kInterfaceVersion = {1, 0, 0, 0};

// Copies at most width - 1 bytes into a zeroed field, so the text always ends in a zero: with a
// width of 4, "1.2.13" becomes "1.2". The width must be at least 1, as width - 1 would wrap at 0.
void CopyText(char* field, std::size_t width, const char* text) {
  std::memset(field, 0, width);
  std::strncpy(field, text, width - 1);
}

// Turns the records into options, then runs the extraction; a failure of either step returns the
// code of its error kind. A parse failure is reported here, because RunExtraction, which is also
// given the reporter, is then not reached.
int32_t Run(int32_t include_count, UnzipNameList* include, int32_t exclude_count,
            UnzipNameList* exclude, UnzipOptionRecord* options, UnzipCallbackRecord* callbacks) {
  unzip::FileSystem& fs = unzip::SystemFileSystem();
  unzip::Result<unzip::ExtractOptions> parsed = unzip::OptionsFromRecords(
      include_count, include, exclude_count, exclude, options, fs.Rules());
  // Must come before the reporter is built, which dereferences the record.
  if (callbacks == nullptr) return UNZIP_ERROR_ARGUMENTS;
  unzip::PrepareAbortLines();
  // After a failed parse there are no options to read, so the reporter starts at level 0 and not
  // verbose.
  unzip::Reporter reporter(*callbacks, parsed ? parsed->message_level : 0,
                           parsed ? parsed->verbose : false);
  if (!parsed) {
    reporter.Failure(parsed.error());
    return unzip::ResultCode(parsed.error().kind);
  }
  unzip::Status status = unzip::RunExtraction(*parsed, reporter, fs);
  return status ? UNZIP_OK : unzip::ResultCode(status.error().kind);
}

}  // namespace

extern "C" {

UZ_API int32_t UZ_CALL UzpVersion2(UnzipVersionRecord* record) {
  // The caller states its record's size in length; a record that is too short is refused before
  // any field is written.
  if (record == nullptr || record->length < UNZIP_VERSION_RECORD_SIZE) return UNZIP_ERROR_ARGUMENTS;
  record->flags = 0;
  CopyText(record->beta_text, sizeof record->beta_text, "");
  CopyText(record->date_text, sizeof record->date_text, "2026-12-16");
  // This is the version of the zlib header compiled against, not one asked of the library at run
  // time.
  CopyText(record->zlib_text, sizeof record->zlib_text, ZLIB_VERSION);
  record->library_version = kLibraryVersion;
  record->format_version = kFormatVersion;
  record->interface_version = kInterfaceVersion;
  record->windows_version = kLibraryVersion;
  return UNZIP_OK;
}

UZ_API int32_t UZ_CALL Wiz_SingleEntryUnzip(int32_t include_count, UnzipNameList* include_names,
                                            int32_t exclude_count, UnzipNameList* exclude_names,
                                            UnzipOptionRecord* options,
                                            UnzipCallbackRecord* callbacks) {
  // What an exception left is undone by the time it reaches here: the
  // transaction rolls back as it unwinds.
  try {
    // Run's own codes, failures included, go straight back; only an exception gets to the
    // handlers, which report the abort and fall through to the last return.
    return Run(include_count, include_names, exclude_count, exclude_names, options, callbacks);
  } catch (const std::bad_alloc&) {
    unzip::ReportAbort(callbacks, unzip::AbortCause::kOutOfMemory);
  } catch (...) {
    unzip::ReportAbort(callbacks, unzip::AbortCause::kInternal);
  }
  return UNZIP_ERROR_INTERNAL;
}

}  // extern "C"
