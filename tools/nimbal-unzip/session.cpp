/*
 * Turns the library's C callbacks into terminal output, prompts and progress. The callbacks carry
 * no context, so they find their Session through one file-level pointer that the constructor sets
 * and the destructor clears. Run first uses TotalsCallbacks for a silent counting pass, then
 * Callbacks for the real call, then Finish. The mutex `terminal_` keeps the ticking thread's
 * redraws apart from printed lines and prompts, and `progress_shown_` tells whether a progress
 * line must be cleared before other text.
 */
#include "session.h"

#include <cstring>

#include "environment/secret_wipe.h"
#include "extraction/library_buffer.h"
#include "platform/ansi_text.h"

namespace nimbal_unzip {
namespace {

// Holds one session at a time: constructing a second one redirects the callbacks to it.
Session* bound = nullptr;

// A name the library hands over in a buffer of `size` bytes.
std::string_view Bounded(const char* text, int32_t size) {
  return nimbal::LibraryBufferText(text, size, size);
}

std::wstring Decoded(const char* text, int32_t size) {
  return platform::FromLibraryText(Bounded(text, size));
}

// No exception may reach the library: a callback that fails answers as if
// nothing had been asked of it.
template <typename Result, typename Call>
Result Guarded(Result fallback, Call call) {
  // Outside a session's lifetime the callbacks still answer, with their fallback.
  if (bound == nullptr) return fallback;
  try {
    return call(*bound);
  } catch (...) {
    return fallback;
  }
}

int32_t UZ_CALL PrintCallback(char* text, int32_t length) {
  return Guarded(0, [&](Session& s) { return s.OnPrint(text, length), 0; });
}

int32_t UZ_CALL ReplaceCallback(char* file_name) {
  // If the question fails, the fallback is to skip, which keeps the existing file.
  return Guarded(UNZIP_REPLACE_SKIP, [&](Session& s) { return s.OnReplace(file_name); });
}

int32_t UZ_CALL PasswordCallback(char* buffer, int32_t size, char*, char* entry_name) {
  return Guarded(1, [&](Session& s) { return s.OnPassword(buffer, size, entry_name); });
}

void UZ_CALL ListingCallback(uint32_t uncompressed_size, uint32_t compressed_size,
                             uint32_t compression_factor, uint32_t month, uint32_t day,
                             uint32_t year, uint32_t hour, uint32_t minute, char, char* entry_name,
                             char* method_name, uint32_t crc32, char encrypted) {
  Guarded(0, [&](Session& s) {
    s.OnListing({uncompressed_size, compressed_size, compression_factor, month, day, year, hour,
                 minute, Decoded(entry_name, UNZIP_SHORT_BUFFER_SIZE),
                 Decoded(method_name, UNZIP_SHORT_BUFFER_SIZE), crc32, encrypted != 0});
    return 0;
  });
}

int32_t UZ_CALL FailureCallback(char* text, int32_t length) {
  return Guarded(0, [&](Session& s) { return s.OnFailure(text, length), 0; });
}

int32_t UZ_CALL ServiceCallback(char* entry_name, uint32_t size) {
  return Guarded(0, [&](Session& s) { return s.OnService(entry_name, size); });
}

}  // namespace

// Handed out separately because the record filled by Callbacks() does not carry it.
UnzipPrintCallback FailureLinesCallback() { return FailureCallback; }

namespace {

// An empty text counts as blank too, since the search then finds nothing.
bool Blank(const std::wstring& text) { return text.find_first_not_of(L' ') == std::wstring::npos; }

}  // namespace

Session::Session(Console& console, SessionSettings settings)
    : console_(console), settings_(std::move(settings)) {
  // `settings` here is the parameter, not the member: moving from an optional leaves it engaged,
  // with a moved-from string inside.
  if (settings.file_password) unzip::WipeSecret(*settings.file_password);  // what the move left
  bound = this;
}

Session::~Session() {
  if (settings_.file_password) unzip::WipeSecret(*settings_.file_password);
  // Checked first so that a session bound later is not cut off by the end of an earlier one.
  if (bound == this) bound = nullptr;
}

// The mode is kept in the session, not in the record, and OnListing reads it when an entry
// arrives. Ask for each record just before the call that uses it.
UnzipCallbackRecord Session::Callbacks() {
  collecting_totals_ = false;
  UnzipCallbackRecord record{};
  record.print = PrintCallback;
  record.replace = ReplaceCallback;
  record.password = PasswordCallback;
  record.listing = ListingCallback;
  record.service = ServiceCallback;
  return record;
}

UnzipCallbackRecord Session::TotalsCallbacks() {
  collecting_totals_ = true;
  UnzipCallbackRecord record{};
  record.listing = ListingCallback;
  return record;
}

void Session::Finish() {
  std::lock_guard<std::mutex> lock(terminal_);
  if (progress_shown_) console_.ShowProgress(L"");
  progress_shown_ = false;
  // The ticking thread can still be running at this point; with this off, a late Tick draws
  // nothing over the final lines.
  settings_.show_progress = false;
  if (listed_encrypted_ && !settings_.names_only) console_.Write(ListingLegend());
}

void Session::Tick(uint64_t processed_bytes) {
  // A prompt holds the lock for as long as the person types. The tick is then dropped instead of
  // waiting, and the next one brings a newer count anyway.
  std::unique_lock<std::mutex> lock(terminal_, std::try_to_lock);
  if (!lock.owns_lock() || !progress_shown_ || !settings_.show_progress) return;
  progress_.SetProcessed(processed_bytes);
  Redraw();
}

void Session::OnPrint(const char* text, int32_t length) {
  const std::wstring piece =
      platform::FromLibraryPiece(nimbal::LibraryBufferText(text, length, UNZIP_LONG_BUFFER_SIZE));
  if (piece.empty()) return;
  std::lock_guard<std::mutex> lock(terminal_);
  if (progress_shown_) console_.ShowProgress(L"");
  console_.Write(piece);
  // Entries that follow each other share one header; printed text in between makes the next entry
  // write it again.
  header_due_ = true;  // a listing's next archive
  if (progress_shown_ && piece.back() == L'\n') Redraw();
}

void Session::OnFailure(const char* text, int32_t length) {
  const std::wstring line =
      platform::FromLibraryText(nimbal::LibraryBufferText(text, length, UNZIP_LONG_BUFFER_SIZE));
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(terminal_);
  if (progress_shown_) console_.ShowProgress(L"");
  // Unlike OnPrint, this does not redraw. Ticks stay silent as well until OnService draws the line
  // for the next file.
  progress_shown_ = false;
  console_.WriteError(line);
}

int32_t Session::OnReplace(const char* file_name) {
  if (!settings_.ask_before_replacing || !console_.InputIsTerminal()) return UNZIP_REPLACE_SKIP;
  // Held through the whole question, so that no progress redraw runs over the prompt or the typed
  // answer.
  std::lock_guard<std::mutex> lock(terminal_);
  if (progress_shown_) console_.ShowProgress(L"");
  const std::wstring question = L"Remplacer « " + Decoded(file_name, UNZIP_LONG_BUFFER_SIZE) +
                                L" » ? [o]ui, [n]on, [t]ous, au[c]un : ";
  for (;;) {
    const std::optional<std::wstring> answer = console_.ReadLine(question, false);
    if (!answer) return UNZIP_REPLACE_SKIP;
    // The first character decides: "oui" overwrites, while an empty line or an unknown letter asks
    // again. End of input has already been answered with a skip.
    const wchar_t choice = answer->empty() ? L'\0' : (*answer)[0];
    if (choice == L'o' || choice == L'O') return UNZIP_REPLACE_OVERWRITE;
    if (choice == L'n' || choice == L'N') return UNZIP_REPLACE_SKIP;
    if (choice == L't' || choice == L'T') return UNZIP_REPLACE_OVERWRITE_ALL;
    if (choice == L'c' || choice == L'C') return UNZIP_REPLACE_SKIP_ALL;
  }
}

std::optional<std::wstring> Session::AskPassword(const char* entry_name) {
  if (!console_.InputIsTerminal()) {
    // Conclude reads this through PasswordNeedsAFile() to suggest --password-file if the run ends
    // in a password error.
    password_needs_a_file_ = true;
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(terminal_);
  if (progress_shown_) console_.ShowProgress(L"");
  // Asked again for the same entry: the one typed was wrong.
  const std::string entry(Bounded(entry_name, UNZIP_SHORT_BUFFER_SIZE));
  // Being asked for a.txt twice in a row gives this message; a.txt followed by b.txt does not.
  if (!last_prompted_entry_.empty() && entry == last_prompted_entry_)
    console_.WriteError(L"Mot de passe incorrect.\n");
  last_prompted_entry_ = entry.empty() ? std::string(1, '\0') : entry;
  std::optional<std::wstring> typed = console_.ReadLine(
      L"Mot de passe pour « " + Decoded(entry_name, UNZIP_SHORT_BUFFER_SIZE) + L" » : ", true);
  if (!typed) return std::nullopt;
  if (Blank(*typed)) {
    unzip::WipeSecret(*typed);
    return std::nullopt;
  }
  return typed;
}

// Answers 0 with the password in `buffer`, or 1 when there is none to give. A password from the
// file takes precedence and the person is then not prompted. The local copy is wiped whether or
// not it fitted.
int32_t Session::OnPassword(char* buffer, int32_t size, const char* entry_name) {
  if (buffer == nullptr || size <= 0) return 1;
  std::string password;
  if (settings_.file_password) {
    // Asked again for the same entry: the file's password is wrong, and
    // giving it once more would not help.
    const std::string entry(Bounded(entry_name, UNZIP_SHORT_BUFFER_SIZE));
    // Each new entry gets the file's password once: a.txt receives it, a.txt again is refused, and
    // a following b.txt receives it.
    if (!last_password_entry_.empty() && entry == last_password_entry_) return 1;
    last_password_entry_ = entry.empty() ? std::string(1, '\0') : entry;
    password = *settings_.file_password;
  } else if (std::optional<std::wstring> typed = AskPassword(entry_name)) {
    password = platform::ToLibraryText(*typed);
    unzip::WipeSecret(*typed);
  }
  // Strictly less, to leave room for the ending zero: a buffer of 16 takes at most 15 bytes. The
  // length is that of the encoded text, not of the characters typed.
  const bool fits = !password.empty() && password.size() < static_cast<std::size_t>(size);
  if (fits) {
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, password.data(), password.size());
  } else if (!password.empty()) {
    // AskPassword has released the lock by now; taking it while still held would deadlock, as the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(terminal_);
    console_.WriteError(L"Mot de passe trop long.\n");
  }
  unzip::WipeSecret(password);
  return fits ? 0 : 1;
}

void Session::OnListing(const ListingEntry& entry) {
  const bool is_folder = !entry.name.empty() && entry.name.back() == L'/';
  // No lock here: Run starts the ticking thread only after the counting pass. Folders count as
  // entries, so a pattern that matches just a folder still counts as a match, but they add nothing
  // to the progress total.
  if (collecting_totals_) {
    ++counted_entries_;
    if (!is_folder) progress_.AddToTotal(entry.uncompressed_size);
    return;
  }
  std::lock_guard<std::mutex> lock(terminal_);
  ++listed_entries_;
  // Leaves before the header and before encryption is noted, so the output holds names alone.
  if (settings_.names_only) {
    console_.Write(entry.name + L"\n");
    return;
  }
  if (header_due_) console_.Write(ListingHeader());
  header_due_ = false;
  listed_encrypted_ = listed_encrypted_ || entry.encrypted;
  console_.Write(ListingLine(entry));
}

int32_t Session::OnService(const char*, uint32_t size) {
  // The library hears of Ctrl-C itself; this stops it between entries
  // when it runs without the front-end path (an older library).
  if (console_.Interrupted()) return 1;
  std::lock_guard<std::mutex> lock(terminal_);
  // Counted even when no progress is shown; the setting governs only the drawing.
  progress_.Announce(size);
  if (settings_.show_progress) Redraw();
  return 0;
}

// The caller must already hold `terminal_`, as Tick, OnPrint and OnService do. Setting the flag
// makes later output clear the line first.
void Session::Redraw() {
  console_.ShowProgress(progress_.Line());
  progress_shown_ = true;
}

}  // namespace nimbal_unzip
