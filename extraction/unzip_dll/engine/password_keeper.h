#pragma once
// Opens entries that may be encrypted: the last good password first, then
// the caller's password callback, at most three prompts per archive.
// Worker threads may read the last good password; only the calling thread
// opens through the keeper.
#include <memory>
#include <mutex>

#include "engine/reporter.h"
#include "engine/secret.h"
#include "zip/zip_archive.h"

namespace unzip {

class PasswordKeeper {
 public:
  explicit PasswordKeeper(Reporter& reporter) : reporter_(reporter) {}

  void StartArchive() { prompts_ = 0; }
  Result<std::unique_ptr<EntryReader>> Open(const ZipArchive& archive, const ZipEntry& entry);

  // Whether a password was found good, and a copy of it (empty if none).
  bool HasKnown() const;
  Secret Known() const;

 private:
  static constexpr int kPromptsPerArchive = 3;

  Reporter& reporter_;
  mutable std::mutex mutex_;  // over last_good_, which the caller alone writes
  Secret last_good_;
  int prompts_ = 0;
};

}  // namespace unzip
