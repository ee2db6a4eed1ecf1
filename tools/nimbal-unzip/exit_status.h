#pragma once
// Exit statuses of the tool besides the library's own results (0 and the
// UNZIP_ERROR_* codes, 10 to 20), which it passes on unchanged.
namespace nimbal_unzip {

inline constexpr int kExitUsage = 2;            // bad command line
inline constexpr int kExitLibraryUnusable = 3;  // library missing, unloadable, lacking an entry
inline constexpr int kExitPasswordFileUnreadable = 4;
inline constexpr int kExitInternal = 5;           // a fault of the tool itself
inline constexpr int kExitNothingMatched = 6;     // --include / --exclude left no entry
inline constexpr int kExitInterruptedHard = 130;  // a second Ctrl-C, as shells count it

}  // namespace nimbal_unzip
