#include "engine/options_from_record.h"

#include <algorithm>

#include "environment/text_encoding.h"

namespace unzip {
namespace {

Error BadArguments(const std::string& what) {
  return {ErrorKind::kArguments, "Arguments invalides : " + what + "."};
}

// A count of 0 gives an empty vector, even with a null list. One null name fails the whole call:
// with a count of 5 and a null third name, the two names already read are dropped with it.
Result<std::vector<std::string>> Names(int32_t count, const UnzipNameList* list,
                                       const char* which) {
  // Must come before the loop, which uses count as its only bound when it indexes list->names.
  if (count < 0 || count > UNZIP_NAME_LIST_LENGTH)
    return BadArguments(std::string("nombre de noms ") + which);
  if (count > 0 && list == nullptr) return BadArguments(std::string("liste de noms ") + which);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    if (list->names[i] == nullptr) return BadArguments(std::string("nom vide ") + which);
    names.push_back(FromCallerText(list->names[i]));
  }
  return names;
}

}  // namespace

std::string NormalizeFolder(std::string folder, const HostRules& host) {
  if (host.backslash_separates) std::replace(folder.begin(), folder.end(), '\\', '/');
  auto is_root = [](const std::string& f) {
    return f == "/" || (f.size() == 3 && f[1] == ':' && f[2] == '/') || f == "//";
  };
  while (folder.size() > 1 && folder.back() == '/' && !is_root(folder)) folder.pop_back();
  return folder.empty() ? "." : folder;
}

Result<ExtractOptions> OptionsFromRecords(int32_t include_count, const UnzipNameList* include,
                                          int32_t exclude_count, const UnzipNameList* exclude,
                                          const UnzipOptionRecord* record, const HostRules& host) {
  if (record == nullptr) return BadArguments("options absentes");
  if (record->ZipFileName == nullptr || record->ZipFileName[0] == '\0')
    return BadArguments("archive non indiquée");
  ExtractOptions o;
  Result<std::vector<std::string>> included = Names(include_count, include, "à extraire");
  if (!included) return included.error();
  Result<std::vector<std::string>> excluded = Names(exclude_count, exclude, "à exclure");
  if (!excluded) return excluded.error();
  o.include = std::move(*included);
  o.exclude = std::move(*excluded);
  o.archive_path = FromCallerText(record->ZipFileName);
  o.destination = NormalizeFolder(FromCallerText(record->ExtractDir), host);
  if (record->ExtractOnlyNewer)
    o.freshness = FreshnessFilter::kOnlyNewerExisting;
  else if (record->ExtractNewer)
    o.freshness = FreshnessFilter::kNewerOrMissing;
  if (record->OverWriteFiles)
    o.overwrite = OverwritePolicy::kAlways;
  else if (record->PromptOverwrite)
    o.overwrite = OverwritePolicy::kAsk;
  o.honor_directories = record->HonorDirectories != 0;
  o.space_to_underscore = record->SpaceToUnderScore != 0;
  o.convert_line_ends = record->ConvertCRtoCRLF != 0;
  o.test_only = record->TestZip != 0;
  o.list_only = record->ExtractList != 0;
  o.to_print_callback = record->WriteToStdOut != 0;
  o.display_comment = record->DisplayComment != 0;
  o.message_level = std::max<int32_t>(record->MessageLevel, 0);
  o.verbose = record->Verbose != 0;
  o.case_sensitive = record->CaseSensitive != 0;
  return o;
}

}  // namespace unzip
