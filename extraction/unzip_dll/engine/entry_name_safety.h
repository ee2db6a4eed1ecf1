#pragma once
// The one place that decides whether an entry name may become a path under
// the destination. A dangerous name is refused, never rewritten into a safe
// one.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "environment/host_rules.h"
#include "support/error.h"

namespace unzip {

struct NameRules {
  bool windows = false;  // also refuse streams, device names, trailing dots
};

// The name rules of a host.
NameRules NameRulesOf(const HostRules& host);

// The path components of a safe name ('/' and '\' both separate; empty and
// "." components dropped), or kUnsafeEntry with a French message naming
// the entry.
Result<std::vector<std::string>> SafeEntryPath(std::string_view name, NameRules rules);

// True for "." and "./" (or ".//./"): a name for the destination itself.
bool NamesTheRoot(std::string_view name);

// True when a link at `link_components` pointing to `target` stays inside
// the destination (both read relative to it). A ".." after a name climbs
// back only when `is_link` says that name's path is no link (a link would
// move the climb elsewhere); without `is_link` it is refused.
bool LinkTargetStaysInside(const std::vector<std::string>& link_components, std::string_view target,
                           const std::function<bool(const std::string&)>& is_link = nullptr);

// The name, with control characters shown as '?', for messages.
std::string PrintableName(std::string_view name);

}  // namespace unzip
