#include <algorithm>

#include "environment/secret_wipe.h"
#include "extraction/absorb_failure.h"
#include "extraction/callback_support.h"
#include "extraction/extraction_run_state.h"
#include "extraction/lib_zip.h"
#include "extraction/library_buffer.h"
#include "platform/ansi_text.h"
#include "platform/password_prompt.h"

namespace nimbal {
namespace {

constexpr int32_t kPasswordAccepted = 0;
constexpr int32_t kPasswordDeclined = 1;

std::wstring AskForPassword() noexcept {
  try {
    return platform::AskPassword({L"Saisissez le mot de passe", L"Tarvo_Nimbal_Unzip"});
  } catch (...) {
    return std::wstring();  // a prompt that fails counts as cancelled
  }
}

bool IsBlank(const std::wstring& answer) {
  return answer.find_first_not_of(L' ') == std::wstring::npos;
}

// Room for the answer and its terminating zero, within the short buffer.
bool FitsBuffer(const std::wstring& answer, int32_t size) {
  return size > 0 && answer.size() < static_cast<size_t>(size) &&
         answer.size() < static_cast<size_t>(UNZIP_SHORT_BUFFER_SIZE);
}

void WritePassword(const std::wstring& answer, char* buffer, int32_t size) {
  const int32_t cleared = std::min(size, static_cast<int32_t>(UNZIP_SHORT_BUFFER_SIZE));
  std::fill(buffer, buffer + cleared, '\0');
  for (size_t k = 0; k < answer.size(); ++k) {
    // A character of more than one byte is left out; its byte stays zero.
    if (const auto code = platform::SingleByteCode(answer[k])) {
      buffer[k] = static_cast<char>(*code);
    }
  }
}

}  // namespace

int32_t UZ_CALL UZDLLPrnt(char* text, int32_t length) noexcept {
  ExtractionRunState& state = RunState();
  Absorb([&] {
    state.MessageText +=
        platform::FromLibraryPiece(LibraryBufferText(text, length, UNZIP_LONG_BUFFER_SIZE));
  });
  Absorb([&] { state.LastMessage = state.MessageText; });
  return 0;
}

int32_t UZ_CALL UZDLLPass(char* buffer, int32_t size, char* /*prompt*/,
                          char* /*entry_name*/) noexcept {
  ExtractionRunState& state = RunState();
  // Once declined, the library gets "declined" again rather than a 0 that
  // would claim a password was written.
  if (state.PasswordDeclined == 1) return kPasswordDeclined;
  // Built in place from the prompt's answer, so no copy of it is left over.
  std::wstring answer = AskForPassword();
  const unzip::WipeAtExit wipe(answer);
  // An answer too long for the buffer is refused whole, never cut into a
  // different password.
  if (IsBlank(answer) || buffer == nullptr || !FitsBuffer(answer, size)) {
    state.PasswordDeclined = 1;
    return kPasswordDeclined;
  }
  WritePassword(answer, buffer, size);
  return kPasswordAccepted;
}

int32_t UZ_CALL UZDLLRep(char* /*file_name*/) noexcept { return UNZIP_REPLACE_OVERWRITE; }

int32_t UZ_CALL UZDLLServ(char* /*entry_name*/, uint32_t /*uncompressed_size*/) noexcept {
  CountUpTo32767(RunState().ExtractedFileCount);
  return 0;
}

}  // namespace nimbal
