/*
 * Runs one extraction: the caller's arguments become the library's records, two library calls are
 * made, and the resulting code becomes the run's UpdateFailed flag. VBUnzip packs its arguments
 * for RunDriver, which clears the shared run state, builds the records, and then calls AskVersion
 * and Extract in that order. The callbacks write into that same run state while the library is
 * working, so it has to be cleared before Extract.
 */
#include "extraction/extraction_run_state.h"
#include "extraction/lib_zip.h"
#include "extraction/lib_zip_records.h"
#include "extraction/unzip_library.h"

namespace nimbal {
namespace {

// Parameters 3 to 17 of the driver, in the driver's order.
struct DriverOptions {
  // VBUnzip fills these by position and they all have one type, so a changed order would still
  // compile and send values to the wrong options.
  int16_t extract_newer, space_to_underscore, prompt_overwrite, message_level, write_to_stdout,
      test_zip, extract_list, extract_only_newer, display_comment, honor_directories,
      overwrite_files, convert_cr_to_crlf, verbose, case_sensitive, privilege;
};

// The slot order is the library's, not the driver's: ExtractOnlyNewer comes
// first and ExtractNewer eighth. Each 16-bit value is widened with its sign.
UnzipOptionRecord OptionSlots(const DriverOptions& o) {
  // Zeroed first, so both text pointers stay null until LibraryOptionRecord sets them in its own
  // copy.
  UnzipOptionRecord slots{};
  slots.ExtractOnlyNewer = o.extract_only_newer;
  slots.SpaceToUnderScore = o.space_to_underscore;
  slots.PromptOverwrite = o.prompt_overwrite;
  slots.MessageLevel = o.message_level;
  slots.WriteToStdOut = o.write_to_stdout;
  slots.TestZip = o.test_zip;
  slots.ExtractList = o.extract_list;
  slots.ExtractNewer = o.extract_newer;
  slots.DisplayComment = o.display_comment;
  slots.HonorDirectories = o.honor_directories;
  slots.OverWriteFiles = o.overwrite_files;
  slots.ConvertCRtoCRLF = o.convert_cr_to_crlf;
  slots.Verbose = o.verbose;
  slots.CaseSensitive = o.case_sensitive;
  slots.Privilege = o.privilege;
  return slots;
}

UnzipCallbackRecord CallbackRecord() {
  UnzipCallbackRecord record{};  // the unused slot and the last 20 bytes stay 0
  record.print = CallbackAddress(&UZDLLPrnt);
  record.replace = CallbackAddress(&UZDLLRep);
  record.password = CallbackAddress(&UZDLLPass);
  record.listing = CallbackAddress(&UZReceiveDLLMessage);
  record.service = CallbackAddress(&UZDLLServ);
  return record;
}

// Each text field: its width less one in spaces, then one NUL.
template <size_t kWidth>
void FillBlank(std::array<wchar_t, kWidth>& field) {
  // A field of width 10 gets nine spaces, with the NUL at index 9.
  field.fill(L' ');
  field.back() = L'\0';
}

VersionRecord BlankVersionRecord() {
  VersionRecord record;
  record.length = UNZIP_VERSION_RECORD_SIZE;
  FillBlank(record.beta_text);
  FillBlank(record.date_text);
  FillBlank(record.zlib_text);
  return record;
}

// A zero ListingLineCount makes the next listing callback start again with the header line, and a
// zero PasswordDeclined lets the password prompt appear again. ExtractedFileCount and UpdateFailed
// are left untouched.
void ClearRunState(ExtractionRunState& state) {
  state.ListingLineCount = 0;
  state.ListingText.clear();
  state.MessageText.clear();
  state.PasswordDeclined = 0;
}

// The library's answer is not used; the call is made as the library expects.
void AskVersion(UnzipLibrary& library, VersionRecord& version) {
  const UzpVersion2Entry entry = library.UzpVersion2();
  LibraryVersionRecord copy(version);
  entry(copy.Pointer());
  copy.CopyBack(version);
}

int32_t Extract(UnzipLibrary& library, OptionRecord& options, NameList& exclude, NameList& include,
                UnzipCallbackRecord& callbacks) {
  // These copies own the bytes the library's pointers refer to, so they must live until the call
  // and the copying back are done.
  LibraryOptionRecord options_copy(options);
  LibraryNameList exclude_copy(exclude);
  LibraryNameList include_copy(include);
  const Wiz_SingleEntryUnzipEntry entry = library.Wiz_SingleEntryUnzip();
  // Both name counts are 0, and the lists passed beside them hold only empty names. The callback
  // record holds no text, so it goes in directly without a converted copy.
  const int32_t code = entry(0, include_copy.Pointer(), 0, exclude_copy.Pointer(),
                             options_copy.Pointer(), &callbacks);
  options_copy.CopyBack(options);
  exclude_copy.CopyBack(exclude);
  include_copy.CopyBack(include);
  return code;
}

int32_t RunDriver(const std::wstring& zip_file_name, const std::wstring& extract_dir,
                  const DriverOptions& parameters) {
  ExtractionRunState& state = RunState();
  state.LastMessage.clear();
  NameList include_names;
  NameList exclude_names;
  ClearRunState(state);
  OptionRecord options{OptionSlots(parameters), zip_file_name, extract_dir};
  UnzipCallbackRecord callbacks = CallbackRecord();
  VersionRecord version = BlankVersionRecord();
  // From here on a missing library or entry throws. The messages and listing are already cleared
  // by then, while UpdateFailed still holds its earlier value.
  UnzipLibrary& library = UnzipLibrary::ForProcess();
  AskVersion(library, version);
  const int32_t code = Extract(library, options, exclude_names, include_names, callbacks);
  // Any code other than 0 counts as failure: a code of 3 stores -1 here, yet the caller still gets
  // the 3.
  state.UpdateFailed = code == 0 ? kFalse : kTrue;
  return code;
}

}  // namespace

int32_t VBUnzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir,
                int16_t bExtractNewer, int16_t bSpaceToUnderScore, int16_t bPromptOverwrite,
                int16_t iMessageLevel, int16_t bWriteToStdOut, int16_t bTestZip,
                int16_t zExtractList, int16_t bExtractOnlyNewer, int16_t bDisplayComment,
                int16_t bHonorDirectories, int16_t bOverWriteFiles, int16_t bConvertCRtoCRLF,
                int16_t bVerbose, int16_t bCaseSensitive, int16_t zPrivilege) {
  return RunDriver(
      sZipFileName, sExtractDir,
      {bExtractNewer, bSpaceToUnderScore, bPromptOverwrite, iMessageLevel, bWriteToStdOut, bTestZip,
       zExtractList, bExtractOnlyNewer, bDisplayComment, bHonorDirectories, bOverWriteFiles,
       bConvertCRtoCRLF, bVerbose, bCaseSensitive, zPrivilege});
}

}  // namespace nimbal
