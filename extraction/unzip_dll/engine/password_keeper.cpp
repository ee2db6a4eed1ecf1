#include "password_keeper.h"

#include "entry_name_safety.h"

namespace unzip {

Result<std::unique_ptr<EntryReader>> PasswordKeeper::Open(const ZipArchive& archive,
                                                          const ZipEntry& entry) {
  if (!entry.encrypted() || entry.nothing_to_decrypt() || !last_good_.empty()) {
    Result<std::unique_ptr<EntryReader>> reader = archive.OpenEntry(entry, last_good_.view());
    if (reader.ok() || reader.error().kind != ErrorKind::kPassword) return reader;
  }
  std::string name = PrintableName(entry.name);
  while (prompts_ < kPromptsPerArchive) {
    ++prompts_;
    Secret password;
    if (!reporter_.AskPassword(entry.name, password))
      return Error{ErrorKind::kPassword, "Mot de passe non fourni : " + name};
    Result<std::unique_ptr<EntryReader>> reader = archive.OpenEntry(entry, password.view());
    if (reader.ok()) {
      std::lock_guard<std::mutex> lock(mutex_);
      last_good_ = password;
    }
    if (reader.ok() || reader.error().kind != ErrorKind::kPassword) return reader;
    reporter_.Refused("Mot de passe incorrect : " + name);
  }
  return Error{ErrorKind::kPassword, "Mot de passe incorrect : " + name};
}

bool PasswordKeeper::HasKnown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !last_good_.empty();
}

Secret PasswordKeeper::Known() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_good_;
}

}  // namespace unzip
