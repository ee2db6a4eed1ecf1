#pragma once
// The caller's records, checked and turned into our own options.
#include "engine/options.h"
#include "environment/host_rules.h"
#include "support/error.h"
#include "unzip32.h"

namespace unzip {

// kArguments for a null record, a count below 0 or above 100, a count
// above 0 with a null list or a null name in it, or no archive path.
// `host`: the destination's system, which reads the folder's path.
Result<ExtractOptions> OptionsFromRecords(int32_t include_count, const UnzipNameList* include,
                                          int32_t exclude_count, const UnzipNameList* exclude,
                                          const UnzipOptionRecord* options, const HostRules& host);

// A folder path in our form: '/' separators (also for '\' where the host
// reads it as one), no trailing separator, "." when empty.
std::string NormalizeFolder(std::string folder, const HostRules& host);

}  // namespace unzip
