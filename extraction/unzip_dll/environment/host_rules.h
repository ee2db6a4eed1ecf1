#pragma once
// How the system under a destination reads names and what it can hold.
// The engine asks these of its environment and never tests the platform,
// so that one build can run either set (an in-memory environment with
// Windows rules in the Linux tests).
namespace unzip {

struct HostRules {
  // Refuse streams, device names (CON, AUX, NUL...), reserved characters
  // and trailing dots or spaces, which the system would drop or reroute.
  bool windows_names = false;
  // "a.txt" and "A.TXT" are one file.
  bool case_insensitive = false;
  // '\' separates folders in a path the caller gives, as '/' does.
  bool backslash_separates = false;
  // A link entry becomes a link; else a file holding the link's target.
  bool makes_links = true;
  // A Unix entry's execute bits are kept.
  bool keeps_exec_bit = true;
};

inline constexpr HostRules kPosixRules{};
inline constexpr HostRules kWindowsRules{.windows_names = true,
                                         .case_insensitive = true,
                                         .backslash_separates = true,
                                         .makes_links = false,
                                         .keeps_exec_bit = false};

}  // namespace unzip
