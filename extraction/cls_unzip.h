#pragma once
// The extraction options object: one property per option of the library's
// option record, plus the archive path and the target folder. Unzip hands
// them all to the driver and returns the library's code.
#include <cstdint>
#include <string>

#include "extraction/extraction_run_state.h"

namespace nimbal {

// An on/off option, stored as the 1 or 0 the library receives (not as a
// truth value).
class OnOffOption {
 public:
  explicit constexpr OnOffOption(int16_t stored) : stored_(stored) {}
  int16_t Read() const { return stored_ == 1 ? kTrue : kFalse; }
  void Write(int16_t truth) { stored_ = truth != kFalse ? 1 : 0; }
  int16_t Stored() const { return stored_; }

 private:
  int16_t stored_;
};

class Cls_UnZip {
 public:
  Cls_UnZip() = default;  // the defaults below are the whole initializer

  int16_t ExtractNewer() const { return extract_newer_.Read(); }
  void SetExtractNewer(int16_t bExtractNewer) { extract_newer_.Write(bExtractNewer); }
  int16_t SpaceToUnderScore() const { return space_to_underscore_.Read(); }
  void SetSpaceToUnderScore(int16_t bConvert) { space_to_underscore_.Write(bConvert); }
  int16_t PromptOverwrite() const { return prompt_overwrite_.Read(); }
  void SetPromptOverwrite(int16_t bPrompt) { prompt_overwrite_.Write(bPrompt); }
  int32_t MessageLevel() const { return message_level_; }
  void SetMessageLevel(int32_t iLevel) { message_level_ = iLevel; }
  int16_t WriteToStdOut() const { return write_to_stdout_.Read(); }
  void SetWriteToStdOut(int16_t bWrite) { write_to_stdout_.Write(bWrite); }
  int16_t TestZip() const { return test_zip_.Read(); }
  void SetTestZip(int16_t bTest) { test_zip_.Write(bTest); }
  int32_t ExtractList() const { return extract_list_; }
  void SetExtractList(int32_t zExType) { extract_list_ = zExType; }
  int16_t ExtractOnlyNewer() const { return extract_only_newer_.Read(); }
  void SetExtractOnlyNewer(int16_t bOnlyNewer) { extract_only_newer_.Write(bOnlyNewer); }
  int16_t DisplayComment() const { return display_comment_.Read(); }
  void SetDisplayComment(int16_t bDisplay) { display_comment_.Write(bDisplay); }
  int16_t HonorDirectories() const { return honor_directories_.Read(); }
  void SetHonorDirectories(int16_t bHonor) { honor_directories_.Write(bHonor); }
  int16_t OverWriteFiles() const { return overwrite_files_.Read(); }
  void SetOverWriteFiles(int16_t bOverWrite) { overwrite_files_.Write(bOverWrite); }
  int16_t ConvertCRtoCRLF() const { return convert_cr_to_crlf_.Read(); }
  void SetConvertCRtoCRLF(int16_t bConvert) { convert_cr_to_crlf_.Write(bConvert); }
  int16_t Verbose() const { return verbose_.Read(); }
  void SetVerbose(int16_t bVerbose) { verbose_.Write(bVerbose); }
  int16_t CaseSensitive() const { return case_sensitive_.Read(); }
  void SetCaseSensitive(int16_t bCaseSensitive) { case_sensitive_.Write(bCaseSensitive); }
  int32_t Privilege() const { return privilege_; }
  void SetPrivilege(int32_t zPriv) { privilege_ = zPriv; }
  std::wstring ZipFileName() const { return zip_file_name_; }
  void SetZipFileName(const std::wstring& sZipFileName) { zip_file_name_ = sZipFileName; }
  std::wstring ExtractDir() const { return extract_dir_; }
  void SetExtractDir(const std::wstring& sExtractDir) { extract_dir_ = sExtractDir; }

  // Runs one extraction and returns the library's code (0: success). A
  // non-empty argument first replaces the stored path. On any failure sets
  // UpdateFailed and throws nimbal::Failure with the source "Unzip".
  int32_t Unzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir);

  // What the library printed during the latest extraction of the process.
  std::wstring GetLastMessage() const;

 private:
  int32_t NarrowedCallToDriver() const;

  OnOffOption extract_newer_{0};
  OnOffOption space_to_underscore_{0};
  OnOffOption prompt_overwrite_{0};
  int32_t message_level_ = 2;
  OnOffOption write_to_stdout_{0};
  OnOffOption test_zip_{0};
  int32_t extract_list_ = 0;
  OnOffOption extract_only_newer_{0};
  OnOffOption display_comment_{0};
  OnOffOption honor_directories_{1};
  OnOffOption overwrite_files_{1};
  OnOffOption convert_cr_to_crlf_{0};
  OnOffOption verbose_{0};
  OnOffOption case_sensitive_{1};
  int32_t privilege_ = 0;
  std::wstring zip_file_name_;
  std::wstring extract_dir_;
};

}  // namespace nimbal
