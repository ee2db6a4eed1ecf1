#pragma once
// One run of the tool once its command line is understood: binds the
// library, asks its version, optionally lists the archive for the progress
// total, then extracts (or lists, or tests) with one call.
#include "console.h"
#include "extraction/unzip_library.h"
#include "tool_options.h"

namespace nimbal_unzip {

// The exit status: the library's result, or one of exit_status.h. Throws
// nimbal::Failure when the library cannot be bound.
int Run(const ToolOptions& options, Console& console, nimbal::UnzipLibrary& library);

}  // namespace nimbal_unzip
