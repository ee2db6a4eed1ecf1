#pragma once
// The one place that decides whether an entry name may become a path under
// the destination. A dangerous name is refused, never rewritten into a safe
// one.
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace unzip {

struct NameRules {
  bool windows = false;  // also refuse streams, device names, trailing dots
};

// The rules of the system we run on.
NameRules HostNameRules();

// The path components of a safe name ('/' and '\' both separate; empty and
// "." components dropped), or kUnsafeEntry with a French message naming
// the entry.
Result<std::vector<std::string>> SafeEntryPath(std::string_view name, NameRules rules);

// True when a link at `link_components` pointing to `target` stays inside
// the destination (both read relative to it).
bool LinkTargetStaysInside(const std::vector<std::string>& link_components,
                           std::string_view target);

// The name, with control characters shown as '?', for messages.
std::string PrintableName(std::string_view name);

}  // namespace unzip
