#include "engine/reporter.h"

#include <algorithm>
#include <cstring>

#include "engine/compression_factor.h"
#include "engine/front_end.h"
#include "environment/text_encoding.h"

namespace unzip {
namespace {

// Saturates rather than wraps: 5 GiB is reported as 4294967295, not as 1 GiB.
uint32_t Clamp32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

struct AbortLines {
  std::string out_of_memory;
  std::string internal;
};

// Built on the first call and then kept. PrepareAbortLines makes that call early, so that
// reporting a lack of memory later does not itself have to allocate these strings.
const AbortLines& PreparedAbortLines() {
  static const AbortLines lines{
      ToCallerText("Mémoire insuffisante : extraction abandonnée, la destination est inchangée.") +
          "\r\n",
      ToCallerText("Erreur interne : extraction abandonnée, la destination est inchangée.") +
          "\r\n"};
  return lines;
}

}  // namespace

void PrepareAbortLines() { (void)PreparedAbortLines(); }

// The front end's callback comes first, then the record's print. Being noexcept, it must catch
// whatever the callback or the building of the lines throws, or the process would terminate.
void ReportAbort(const UnzipCallbackRecord* callbacks, AbortCause cause) noexcept {
  UnzipPrintCallback print = front_end::FailureCallback();
  if (print == nullptr && callbacks != nullptr) print = callbacks->print;
  if (print == nullptr) return;
  try {
    const AbortLines& lines = PreparedAbortLines();
    const std::string& line =
        cause == AbortCause::kOutOfMemory ? lines.out_of_memory : lines.internal;
    // On the stack, so no heap is needed here; a line over 255 bytes is cut.
    char buffer[256];
    std::size_t size = std::min(line.size(), sizeof buffer - 1);
    std::memcpy(buffer, line.data(), size);
    buffer[size] = '\0';
    print(buffer, static_cast<int32_t>(size));
  } catch (...) {  // the lines could not even be made: the code alone says it
  }
}

Reporter::Reporter(const UnzipCallbackRecord& callbacks, int32_t message_level, bool verbose)
    : callbacks_(callbacks),
      message_level_(message_level),
      verbose_(verbose),
      long_buffer_(UNZIP_LONG_BUFFER_SIZE),
      short_buffer_(UNZIP_SHORT_BUFFER_SIZE),
      prompt_buffer_(UNZIP_SHORT_BUFFER_SIZE) {}

// The buffer must not be empty, or size() - 1 would wrap around. Text that does not fit is cut
// without notice.
char* Reporter::Fill(std::vector<char>& buffer, std::string_view text) {
  std::size_t size = std::min(text.size(), buffer.size() - 1);
  // Never cut a UTF-8 sequence in two.
  while (size < text.size() && size > 0 && (static_cast<unsigned char>(text[size]) & 0xc0) == 0x80)
    --size;
  std::memcpy(buffer.data(), text.data(), size);
  buffer[size] = '\0';  // the NUL alone: zeroing 32 KiB per entry cost more than small entries
  return buffer.data();
}

void Reporter::PrintLine(std::string_view utf8) {
  if (callbacks_.print == nullptr) return;
  std::string text = ToCallerText(utf8) + "\r\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view piece = rest.substr(0, long_buffer_.size() - 1);
    char* buffer = Fill(long_buffer_, piece);
    callbacks_.print(buffer, static_cast<int32_t>(std::strlen(buffer)));
    // A NUL in the text ends strlen early. The next round then starts on that NUL with length 0,
    // and the minimum of 1 steps over it; without it the loop would never end.
    rest.remove_prefix(std::max<std::size_t>(std::strlen(buffer), 1));
  }
}

void Reporter::Failure(const Error& error) {
  const std::string line =
      verbose_ && !error.detail.empty() ? error.message + " (" + error.detail + ")" : error.message;
  if (!front_end::ReportFailure(ToCallerText(line) + "\r\n")) PrintLine(line);
}
void Reporter::Summary(std::string_view line) {
  if (message_level_ >= 1) PrintLine(line);
}
void Reporter::Refused(std::string_view line) {
  if (message_level_ >= 2) PrintLine(line);
}
void Reporter::Detail(std::string_view line) {
  if (verbose_) PrintLine(line);
}

void Reporter::Comment(std::string_view text) { PrintLine(text); }

// Bytes go out unconverted and may hold NULs, so the size passed to the callback is what counts,
// not the terminator.
void Reporter::Raw(std::span<const uint8_t> bytes) {
  if (callbacks_.print == nullptr) return;
  while (!bytes.empty()) {
    std::size_t size = std::min(bytes.size(), long_buffer_.size() - 1);
    std::memcpy(long_buffer_.data(), bytes.data(), size);
    long_buffer_[size] = '\0';
    callbacks_.print(long_buffer_.data(), static_cast<int32_t>(size));
    bytes = bytes.subspan(size);
  }
}

ReplaceAnswer Reporter::AskReplace(std::string_view name) {
  if (callbacks_.replace == nullptr) return ReplaceAnswer::kSkip;
  switch (callbacks_.replace(Fill(long_buffer_, ToCallerText(name)))) {
    case UNZIP_REPLACE_OVERWRITE:
      return ReplaceAnswer::kOverwrite;
    case UNZIP_REPLACE_OVERWRITE_ALL:
      return ReplaceAnswer::kOverwriteAll;
    case UNZIP_REPLACE_SKIP_ALL:
      return ReplaceAnswer::kSkipAll;
    // Unknown answers leave the existing file alone.
    default:
      return ReplaceAnswer::kSkip;
  }
}

bool Reporter::Announce(std::string_view name, uint64_t size) {
  if (callbacks_.service == nullptr) return true;
  return callbacks_.service(Fill(long_buffer_, ToCallerText(name)), Clamp32(size)) == 0;
}

bool Reporter::AskPassword(std::string_view entry_name, Secret& password) {
  if (callbacks_.password == nullptr) return false;
  std::fill(short_buffer_.begin(), short_buffer_.end(), '\0');
  char* prompt = Fill(prompt_buffer_, ToCallerText("Mot de passe :"));
  std::vector<char> name(UNZIP_SHORT_BUFFER_SIZE);
  int32_t answer = callbacks_.password(short_buffer_.data(), UNZIP_SHORT_BUFFER_SIZE, prompt,
                                       Fill(name, ToCallerText(entry_name)));
  short_buffer_.back() = '\0';
  password = Secret(std::string_view(short_buffer_.data()));
  WipeSecret(short_buffer_.data(), short_buffer_.size());
  return answer == 0 && !password.empty();
}

void Reporter::List(const ListingLine& line) {
  if (callbacks_.listing == nullptr) return;
  // The name and the method are passed in the same call, so they cannot share short_buffer_.
  std::vector<char> method(UNZIP_SHORT_BUFFER_SIZE);
  // Only the sizes shown are clamped; the factor is worked out from the full 64-bit values.
  callbacks_.listing(Clamp32(line.uncompressed_size), Clamp32(line.compressed_size),
                     CompressionFactor(line.uncompressed_size, line.compressed_size),
                     static_cast<uint32_t>(line.time.month), static_cast<uint32_t>(line.time.day),
                     static_cast<uint32_t>(line.time.year), static_cast<uint32_t>(line.time.hour),
                     static_cast<uint32_t>(line.time.minute), 0,
                     Fill(short_buffer_, ToCallerText(line.name)), Fill(method, line.method),
                     line.crc32, line.encrypted ? 1 : 0);
}

}  // namespace unzip
