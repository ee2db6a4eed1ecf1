#pragma once
#include <string>

namespace platform {

// The folder that holds the running executable, without a trailing
// separator (except for a drive or file system root). Throws
// nimbal::Failure when the system cannot tell.
std::wstring ExecutableFolder();

// The separator between a folder and a name in a path.
inline constexpr wchar_t kPathSeparator =
#if NIMBAL_WINDOWS
    L'\\';
#else
    L'/';
#endif

}  // namespace platform
