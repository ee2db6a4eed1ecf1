/*
 * Turns OS error codes and failure classes into Error values by scanning the platform's table from
 * OsErrorTable. The destination side starts from a code or a FileFault, which OsCodeOf first maps
 * back to a code. The archive side uses the same rows but reads archive_reason instead of words.
 */
#include "environment/os_error_words.h"

#include <algorithm>

namespace unzip {

namespace {

template <typename Matches>
const OsErrorWords* FindRow(Matches matches) {
  std::span<const OsErrorWords> table = OsErrorTable();
  auto found = std::find_if(table.begin(), table.end(), matches);
  // The pointer refers to the table itself, so the table must be static storage. The first
  // matching row wins.
  return found == table.end() ? nullptr : &*found;
}

const OsErrorWords* Row(long code) {
  return FindRow([code](const OsErrorWords& row) { return row.code == code; });
}

}  // namespace

long OsCodeOf(FileFault fault) {
  // Rows without a class default to kOther, so searching for it would return the first such row's
  // code instead of 0.
  if (fault == FileFault::kOther) return 0;
  const OsErrorWords* row =
      FindRow([fault](const OsErrorWords& row) { return row.fault == fault; });
  return row == nullptr ? 0 : row->code;
}

Error OsFileError(long code, const std::string& path, std::string_view operation) {
  if (const OsErrorWords* row = Row(code))
    return Error{row->kind, std::string(row->words) + " : " + path};
  return Error{ErrorKind::kWrite, "Échec de " + std::string(operation) + " (erreur système " +
                                      std::to_string(code) + ") : " + path};
}

Error FileError(FileFault fault, const std::string& path, long code) {
  // kOther is the one class that reports the caller's code; for the others `code` is ignored and
  // the table's row supplies the words.
  if (fault == FileFault::kOther)
    return {ErrorKind::kWrite, "Erreur d'écriture (" + std::to_string(code) + ") : " + path};
  return OsFileError(OsCodeOf(fault), path);
}

Error ArchiveError(std::string_view what, const std::string& path, std::string_view reason) {
  return Error{ErrorKind::kArchiveMissing,
               std::string(what) + " " + path + " : " + std::string(reason)};
}

Error OsArchiveError(long code, std::string_view what, const std::string& path) {
  const OsErrorWords* row = Row(code);
  // A row with a null archive_reason is treated like an unknown code: the number becomes the
  // reason.
  if (row != nullptr && row->archive_reason != nullptr)
    return ArchiveError(what, path, row->archive_reason);
  return ArchiveError(what, path, "erreur " + std::to_string(code));
}

}  // namespace unzip
