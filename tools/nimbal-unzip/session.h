#pragma once
// What the tool does when the library calls back during one call of
// Wiz_SingleEntryUnzip: messages to the terminal, the progress line,
// overwrite questions, passwords, listing lines. The library's callbacks
// carry no context, so one session at a time is bound to them.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "console.h"
#include "listing.h"
#include "progress.h"
#include "unzip32.h"

namespace nimbal_unzip {

struct SessionSettings {
  bool ask_before_replacing = false;  // else every question is answered "skip"
  bool show_progress = false;
  bool names_only = false;  // listing: the names alone
  // The password read from --password-file, in the library's encoding.
  std::optional<std::string> file_password;
};

class Session {
 public:
  Session(Console& console, SessionSettings settings);
  ~Session();  // wipes the passwords, unbinds the callbacks
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Every slot bound to this session: the extraction itself.
  UnzipCallbackRecord Callbacks();
  // Only the listing slot, whose entries add to the progress total.
  UnzipCallbackRecord TotalsCallbacks();

  // Takes the progress line away before the final output; after a
  // listing, the legend of its marks.
  void Finish();

  // From another thread, a few times a second: the bytes the library has
  // handled so far. The line is redrawn unless the terminal is busy.
  void Tick(uint64_t processed_bytes);

  // A failure line of the library (its front-end path): standard error.
  void OnFailure(const char* text, int32_t length);
  // Whether a password was declined only because there was no terminal.
  bool PasswordNeedsAFile() const { return password_needs_a_file_; }
  // Entries seen by the totals pass (folders included).
  uint64_t CountedEntries() const { return counted_entries_; }

  // What the callbacks do; public for the tests.
  void OnPrint(const char* text, int32_t length);
  int32_t OnReplace(const char* file_name);
  int32_t OnPassword(char* buffer, int32_t size, const char* entry_name);
  void OnListing(const ListingEntry& entry);
  int32_t OnService(const char* entry_name, uint32_t size);

 private:
  std::optional<std::wstring> AskPassword(const char* entry_name);
  void Redraw();

  Console& console_;
  SessionSettings settings_;
  Progress progress_;
  // The terminal is shared with the ticking thread.
  std::mutex terminal_;
  bool collecting_totals_ = false;
  bool progress_shown_ = false;
  std::string last_password_entry_;  // the file's password was given for it
  std::string last_prompted_entry_;  // a password was typed for it
  bool password_needs_a_file_ = false;
  bool header_due_ = true;  // before the next listed entry
  bool listed_encrypted_ = false;
  uint64_t listed_entries_ = 0;
  uint64_t counted_entries_ = 0;
};

// The failure slot of the front-end hooks, bound to the session of the
// moment like the other callbacks.
UnzipPrintCallback FailureLinesCallback();

}  // namespace nimbal_unzip
