#include "engine/password_keeper.h"

#include "engine/entry_name_safety.h"

namespace unzip {

Result<std::unique_ptr<EntryReader>> PasswordKeeper::Open(const ZipArchive& archive,
                                                          const ZipEntry& entry) {
  // An encrypted entry with no known password skips this try and goes straight to the prompt.
  if (!entry.encrypted() || entry.nothing_to_decrypt() || !last_good_.empty()) {
    Result<std::unique_ptr<EntryReader>> reader = archive.OpenEntry(entry, last_good_.view());
    if (reader.ok() || reader.error().kind != ErrorKind::kPassword) return reader;
  }
  std::string name = PrintableName(entry.name);
  bool wrong_given = false;
  // The count runs on across entries until StartArchive: two prompts spent on one entry leave one
  // for the next.
  while (prompts_ < kPromptsPerArchive) {
    ++prompts_;
    Secret password;
    // Declined after a wrong one: the wrong one is what the person must hear of.
    if (!reporter_.AskPassword(entry.name, password))
      return Error{
          ErrorKind::kPassword,
          (wrong_given ? "Mot de passe incorrect : " : "Mot de passe non fourni : ") + name};
    Result<std::unique_ptr<EntryReader>> reader = archive.OpenEntry(entry, password.view());
    if (reader.ok()) {
      // Workers may be copying last_good_ in Known. The reads above need no lock because this same
      // thread is the only writer.
      std::lock_guard<std::mutex> lock(mutex_);
      last_good_ = password;
    }
    if (reader.ok() || reader.error().kind != ErrorKind::kPassword) return reader;
    wrong_given = true;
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
