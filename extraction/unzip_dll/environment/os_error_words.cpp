#include "environment/os_error_words.h"

#include <algorithm>

namespace unzip {

Error OsFileError(long code, const std::string& path, std::string_view operation) {
  std::span<const OsErrorWords> table = OsErrorTable();
  auto found = std::find_if(table.begin(), table.end(),
                            [code](const OsErrorWords& row) { return row.code == code; });
  if (found != table.end()) return Error{found->kind, std::string(found->words) + " : " + path};
  return Error{ErrorKind::kWrite, "Échec de " + std::string(operation) + " (erreur système " +
                                      std::to_string(code) + ") : " + path};
}

}  // namespace unzip
