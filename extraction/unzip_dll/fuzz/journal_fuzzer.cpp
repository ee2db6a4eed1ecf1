// A journal found in a destination, from fuzzed bytes, and the recovery
// that acts on it. Whatever the text, nothing outside the destination may
// change (the file layer stops the run at any such touch, a link on the way
// included), a journal that is refused leaves the destination untouched,
// and whatever the decoder accepts is written back the same.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/journal.h"
#include "fuzz/checked_file_system.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using unzip::fuzz::Check;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// An installation with what a killed run of ours leaves, and around it a
// folder that a link inside points to.
struct Layout {
  fs::path top = unzip::fuzz::ScratchRoot() / "journal";
  fs::path dest = top / "a" / "dest";

  void Prepare(std::span<const uint8_t> journal) const {
    fs::remove_all(top);
    fs::create_directories(dest / "sub" / ".nzu0badcafe-1.dir");
    fs::create_directories(dest / ".nzu0badcafe-0.dir");
    fs::create_directories(top / "a" / "victim");
    for (const char* name : {"old.txt", "sub/old.txt", ".nzu0badcafe-0.tmp", ".nzu0badcafe-0.old",
                             "sub/.nzu0badcafe-2.tmp", ".nzu0badcafe-0.dir/new.txt"})
      unzip::fuzz::WriteBytes(dest / name, AsBytes(name));
    unzip::fuzz::WriteBytes(top / "a" / "victim" / ".nzu0badcafe-3.tmp", AsBytes("outside"));
    unzip::fuzz::WriteBytes(top / "keep.txt", AsBytes("outside"));
    fs::create_directory_symlink("../victim", dest / "lnk");
    unzip::fuzz::WriteBytes(dest / ".nimbal-unzip.journal", journal);
  }
};

std::string Slashed(const fs::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Layout layout;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  unzip::NameRules rules = unzip::NameRulesOf(unzip::SystemFileSystem().Rules());
  if (unzip::Result<unzip::Plan> plan = unzip::DecodePlan(text, rules)) {
    unzip::Result<unzip::Plan> again = unzip::DecodePlan(unzip::EncodePlan(*plan), rules);
    Check(again.ok() && unzip::EncodePlan(*again) == unzip::EncodePlan(*plan),
          "an accepted journal does not read back the same");
  }

  layout.Prepare({data, size});
  auto outside_before = unzip::fuzz::Snapshot(layout.top, layout.dest);
  auto dest_before = unzip::fuzz::Snapshot(layout.dest, {});
  unzip::fuzz::CheckedFileSystem checked(layout.dest);
  auto recovered = unzip::RecoverDestination(checked, Slashed(layout.dest));

  Check(unzip::fuzz::Snapshot(layout.top, layout.dest) == outside_before,
        "a file outside the destination changed");
  if (!recovered && recovered.error().kind == unzip::ErrorKind::kFormat) {
    Check(unzip::fuzz::Snapshot(layout.dest, {}) == dest_before,
          "a refused journal changed the destination");
  }
  return 0;
}
