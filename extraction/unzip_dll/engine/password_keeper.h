#pragma once
// Opens entries that may be encrypted: the last good password first, then
// the caller's password callback, at most three prompts per archive.
#include <memory>

#include "reporter.h"
#include "secret.h"
#include "zip_archive.h"

namespace unzip {

class PasswordKeeper {
 public:
  explicit PasswordKeeper(Reporter& reporter) : reporter_(reporter) {}

  void StartArchive() { prompts_ = 0; }
  Result<std::unique_ptr<EntryReader>> Open(const ZipArchive& archive, const ZipEntry& entry);

 private:
  static constexpr int kPromptsPerArchive = 3;

  Reporter& reporter_;
  Secret last_good_;
  int prompts_ = 0;
};

}  // namespace unzip
