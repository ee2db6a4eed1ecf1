#pragma once
// The records of one call of Wiz_SingleEntryUnzip, built from the command
// line. They own the library-encoded texts they point to, so they stay put:
// neither copied nor moved.
#include <cstdint>
#include <string>
#include <vector>

#include "tool_options.h"
#include "unzip32.h"

namespace nimbal_unzip {

class ExtractCallRecords {
 public:
  explicit ExtractCallRecords(const ToolOptions& options);
  ExtractCallRecords(const ExtractCallRecords&) = delete;
  ExtractCallRecords& operator=(const ExtractCallRecords&) = delete;

  UnzipOptionRecord& Options() { return options_; }
  int32_t IncludeCount() const { return static_cast<int32_t>(include_.size()); }
  int32_t ExcludeCount() const { return static_cast<int32_t>(exclude_.size()); }
  UnzipNameList* IncludeList() { return &include_list_; }
  UnzipNameList* ExcludeList() { return &exclude_list_; }

 private:
  std::string archive_;
  std::string destination_;
  std::vector<std::string> include_;
  std::vector<std::string> exclude_;
  UnzipOptionRecord options_{};
  UnzipNameList include_list_{};
  UnzipNameList exclude_list_{};
};

}  // namespace nimbal_unzip
