#pragma once
// The caller's callbacks, seen from the engine: texts converted to the
// caller's code page and handed over in buffers of the sizes the contract
// promises; a null slot means the event is not reported.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/secret.h"
#include "support/error.h"
#include "unzip32.h"
#include "zip/zip_entry.h"

namespace unzip {

enum class ReplaceAnswer { kSkip, kOverwrite, kOverwriteAll, kSkipAll };

struct ListingLine {
  uint64_t uncompressed_size = 0;
  uint64_t compressed_size = 0;
  DosDateTime time;
  std::string name;  // UTF-8
  std::string method;
  uint32_t crc32 = 0;
  bool encrypted = false;
};

// The lines that end a run an exception cut short: made ready at the start
// of a run, while memory is there, and printed without allocating.
enum class AbortCause { kOutOfMemory, kInternal };
void PrepareAbortLines();
void ReportAbort(const UnzipCallbackRecord* callbacks, AbortCause cause) noexcept;

class Reporter {
 public:
  Reporter(const UnzipCallbackRecord& callbacks, int32_t message_level, bool verbose);

  // Message lines, in UTF-8 without line end, by importance.
  void Failure(const Error& error);  // always shown
  void Summary(std::string_view line);
  void Refused(std::string_view line);  // a file skipped or refused
  void Detail(std::string_view line);   // one per entry, when verbose
  // The archive comment (UTF-8), always shown, with a line end.
  void Comment(std::string_view text);
  // Bytes given as they are (entry contents).
  void Raw(std::span<const uint8_t> bytes);

  ReplaceAnswer AskReplace(std::string_view name);
  // False when the caller asks to stop.
  bool Announce(std::string_view name, uint64_t size);
  // False when the caller declined or gave an empty password.
  bool AskPassword(std::string_view entry_name, Secret& password);
  void List(const ListingLine& line);

 private:
  void PrintLine(std::string_view utf8);
  // Copies `text` into `buffer` (cut to leave a NUL) and returns it.
  char* Fill(std::vector<char>& buffer, std::string_view text);

  UnzipCallbackRecord callbacks_;
  int32_t message_level_;
  bool verbose_;
  std::vector<char> long_buffer_;
  std::vector<char> short_buffer_;
  std::vector<char> prompt_buffer_;
};

}  // namespace unzip
