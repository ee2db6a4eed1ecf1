#pragma once
// The installer's exit status, for whoever starts it (the Nimbal, a
// script): 0 when the update is in place and the Nimbal restarted, else
// what went wrong. The boxes the person sees are the same whatever the code.
namespace nimbal {

inline constexpr int kUpdateDone = 0;
// The window could not be made, or a step failed outside the extraction
// (the "La décompression de la mise-à-pour a échoué" box).
inline constexpr int kUpdateUnexpectedFailure = 1;
inline constexpr int kUpdateNoArchiveNamed = 2;  // a blank command line
inline constexpr int kUpdateArchiveNotFound = 3;
// 10 to 20: the extraction failed with the library's result (unzip32.h);
// a call that did not return counts as its internal error, 20.

}  // namespace nimbal
