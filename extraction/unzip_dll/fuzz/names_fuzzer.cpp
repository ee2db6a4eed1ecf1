// Entry names: the safety check, link targets, the destination plan of a
// whole archive, wildcard patterns and the name encodings. Input: a byte
// of rules, a pattern line, then entries as a kind byte and a name line
// (links add a target line).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/entry_name_safety.h"
#include "engine/name_pattern.h"
#include "engine/target_plan.h"
#include "fuzz/fuzz_support.h"
#include "support/utf8.h"
#include "zip/entry_names.h"

namespace {

using unzip::fuzz::Check;
using unzip::fuzz::FuzzedBytes;

// Taking an unsigned char matters: bytes from 0x80 up, which make up UTF-8's longer sequences,
// would be negative as a signed char and count as below 0x20.
bool Forbidden(unsigned char c) { return c < 0x20 || c == 0x7f || c == '/' || c == '\\'; }

void CheckComponents(const std::vector<std::string>& parts, bool windows) {
  Check(!parts.empty(), "a safe name without components");
  for (const std::string& part : parts) {
    Check(!part.empty() && part != "." && part != "..", "an empty, '.' or '..' component");
    for (unsigned char c : part) Check(!Forbidden(c), "a separator or control character kept");
    if (windows) Check(part.find(':') == std::string::npos, "a stream name kept on Windows");
  }
}

// The target read against the link's folder, without links in between.
bool LexicallyInside(const std::vector<std::string>& link, std::string_view target) {
  // The link's own name does not count, only the folders above it. A link a/b/l starts at 2, so
  // "../../x" goes 1, 0, 1 and passes, while a third ".." reaches -1.
  int depth = static_cast<int>(link.size()) - 1;
  std::string part;
  // One step past the end, so that the last part, which has no separator after it, is counted too.
  for (size_t i = 0; i <= target.size(); ++i) {
    if (i < target.size() && target[i] != '/' && target[i] != '\\') {
      part += target[i];
      continue;
    }
    if (part == "..")
      --depth;
    else if (!part.empty() && part != ".")
      ++depth;
    // Tested after each part, not once at the end: from depth 1, "../../a/b" would finish at 1
    // although it passed through -1.
    if (depth < 0) return false;
    part.clear();
  }
  return true;
}

void CheckLink(const std::vector<std::string>& link, std::string_view target) {
  auto no_link = [](const std::string&) { return false; };
  // Checks one direction only: a target that both forms refuse is no finding, even if it would
  // have stayed inside.
  if (unzip::LinkTargetStaysInside(link, target) ||
      unzip::LinkTargetStaysInside(link, target, no_link)) {
    Check(LexicallyInside(link, target), "a link target that climbs out was let through");
  }
}

// The fuzzed pattern has a known answer only when it holds none of '*', '?' and '['. With one of
// them it is still run, but its result is not judged.
void CheckPattern(std::string_view pattern, std::string_view name, bool case_sensitive) {
  Check(unzip::MatchPattern("*", name, case_sensitive), "'*' does not match everything");
  bool matched = unzip::MatchPattern(pattern, name, case_sensitive);
  // Callers hand over valid UTF-8 only; a stray byte may match its code
  // point written out.
  bool plain = pattern.find_first_of("*?[") == std::string_view::npos;
  if (!plain || !unzip::utf8::IsWellFormed(pattern) || !unzip::utf8::IsWellFormed(name)) return;
  bool same = case_sensitive ? pattern == name : unzip::FoldCase(pattern) == unzip::FoldCase(name);
  Check(matched == same, "a pattern without wildcards is not a plain comparison");
}

void CheckEncodings(std::string_view raw) {
  Check(unzip::utf8::IsWellFormed(unzip::Cp437ToUtf8(raw)), "code page 437 gave invalid UTF-8");
  std::string text = unzip::TextToUtf8(raw);
  Check(unzip::utf8::IsWellFormed(text), "a name decoded to invalid UTF-8");
  // Only bytes that are not UTF-8 already may be reinterpreted.
  if (unzip::utf8::IsWellFormed(raw)) Check(text == raw, "valid UTF-8 was changed");
}

// No two targets on one path, and none under a file or a link.
void CheckPlan(const std::vector<unzip::Target>& targets, const unzip::TargetRules& rules) {
  for (const auto& a : targets) {
    CheckComponents(a.components, rules.names.windows);
    std::string key_a = rules.case_insensitive ? unzip::FoldCase(a.relative) : a.relative;
    // Goes over ordered pairs, since the test for a path under a file looks one way only: a as the
    // file, b as what lies below.
    for (const auto& b : targets) {
      // Compared by address, so that two equal targets at different places in the plan still meet.
      if (&a == &b) continue;
      std::string key_b = rules.case_insensitive ? unzip::FoldCase(b.relative) : b.relative;
      Check(key_a != key_b || (a.folder && b.folder), "two entries planned on one path");
      // The added slash keeps whole components apart: a file "a" rules out "a/b" but not "ab".
      if (!a.folder) Check(!key_b.starts_with(key_a + "/"), "an entry planned under a file");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedBytes in(data, size);
  uint8_t bits = in.Byte();
  unzip::TargetRules rules;
  // Bits 0 to 3 set the rules, and bit 4 makes patterns case-sensitive further down. The third is
  // inverted: 0x05 turns Windows names on and directories off, while 0 leaves directories honored.
  rules.names.windows = (bits & 1) != 0;
  rules.case_insensitive = (bits & 2) != 0;
  rules.honor_directories = (bits & 4) == 0;
  rules.space_to_underscore = (bits & 8) != 0;
  std::string_view pattern = in.Line();

  // A deque, because `listed` keeps pointers to the entries: emplace_back leaves them valid here,
  // where a growing vector would move its elements.
  std::deque<unzip::ZipEntry> entries;
  std::vector<const unzip::ZipEntry*> listed;
  while (!in.empty() && entries.size() < 64) {
    uint8_t kind = in.Byte();
    unzip::ZipEntry& entry = entries.emplace_back();
    entry.raw_name = std::string(in.Line());
    entry.name = entry.raw_name;
    // The remainder makes the kinds exclusive: 0 is a file, 1 a folder, 2 a link, so a kind byte
    // of 7 gives a folder.
    entry.is_directory = kind % 3 == 1;
    entry.is_symlink = kind % 3 == 2;
    // The size already includes this entry, so offsets run 1, 2, 3 and no two entries share one.
    entry.local_header_offset = entries.size();
    listed.push_back(&entry);

    CheckEncodings(entry.raw_name);
    CheckPattern(pattern, entry.name, (bits & 16) != 0);
    (void)unzip::PrintableName(entry.name);
    auto parts = unzip::SafeEntryPath(entry.name, rules.names);
    if (parts) CheckComponents(*parts, rules.names.windows);
    // Read even when the name was refused; otherwise the target line would be taken for the next
    // entry's kind and name.
    std::string_view target = entry.is_symlink ? in.Line() : std::string_view();
    if (parts && entry.is_symlink) CheckLink(*parts, target);
  }
  // A refused plan is an accepted outcome; only a plan that was made is checked.
  auto plan = unzip::PlanTargets(unzip::DropRepeatedRecords(listed), rules);
  if (plan) CheckPlan(*plan, rules);
  return 0;
}
