#pragma once
// The one record the extraction shares with the update run. Zero and empty
// at program start; lives until the process ends.
#include <cstdint>
#include <string>

namespace nimbal {

// Truth values of the run: true is -1, false is 0.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

struct ExtractionRunState {
  int16_t UpdateFailed = kFalse;   // set from the library's code, or by Unzip on failure
  int16_t ExtractedFileCount = 0;  // files announced by the library; never reset
  std::wstring LastMessage;        // what GetLastMessage hands out
  std::wstring MessageText;        // the library's printed pieces, in order
  std::wstring ListingText;        // header line and one line per listed entry
  int16_t ListingLineCount = 0;    // 0: the header line is still due
  int16_t PasswordDeclined = 0;    // 1: no further prompt in this extraction
};

// The process-wide instance.
ExtractionRunState& RunState();

}  // namespace nimbal
