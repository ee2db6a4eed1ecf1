// A whole extraction from fuzzed bytes into a scratch destination that
// already holds an installation. The first byte picks the options; the
// rest is the archive. Every change to the disk must stay inside the
// destination, a link written there must point inside it, and a failed
// run must leave the destination as it found it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/extraction.h"
#include "engine/reporter.h"
#include "fuzz/checked_file_system.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using unzip::fuzz::Check;

int32_t UZ_CALL Print(char*, int32_t) { return 0; }
int32_t UZ_CALL ReplaceAll(char*) { return UNZIP_REPLACE_OVERWRITE_ALL; }
int32_t UZ_CALL Go(char*, uint32_t) { return 0; }
void UZ_CALL Listed(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                    char, char*, char*, uint32_t, char) {}
int32_t UZ_CALL Password(char* buffer, int32_t size, char*, char*) {
  if (size < 5) return 1;
  std::snprintf(buffer, static_cast<size_t>(size), "fuzz");
  return 0;
}

unzip::ExtractOptions OptionsFrom(uint8_t bits, const fs::path& archive, const fs::path& dest) {
  unzip::ExtractOptions options;
  options.archive_path = archive.string();
  options.destination = dest.string();
  options.overwrite = bits & 1 ? unzip::OverwritePolicy::kAsk : unzip::OverwritePolicy::kAlways;
  options.honor_directories = (bits & 2) == 0;
  options.space_to_underscore = (bits & 4) != 0;
  options.convert_line_ends = (bits & 8) != 0;
  if (bits & 16) options.freshness = unzip::FreshnessFilter::kNewerOrMissing;
  // Mostly extraction to disk; sometimes test, list or print.
  switch (bits >> 5) {
    case 5:
      options.test_only = true;
      break;
    case 6:
      options.list_only = true;
      break;
    case 7:
      options.to_print_callback = options.display_comment = true;
      break;
    default:
      break;
  }
  options.message_level = 2;
  options.verbose = true;
  return options;
}

// The scratch layout: an installation in `dest`, files of ours around it.
struct Layout {
  fs::path top = unzip::fuzz::ScratchRoot() / "extract";
  fs::path archive = top / "a" / "b" / "archive.zip";
  fs::path dest = top / "a" / "b" / "dest";

  void Prepare(std::span<const uint8_t> archive_bytes) const {
    fs::remove_all(dest);
    fs::create_directories(dest / "sub");
    unzip::fuzz::WriteBytes(top / "keep.txt", AsBytes("outside"));
    unzip::fuzz::WriteBytes(top / "a" / "keep.txt", AsBytes("outside"));
    unzip::fuzz::WriteBytes(dest / "old.txt", AsBytes("old"));
    unzip::fuzz::WriteBytes(dest / "sub" / "old.txt", AsBytes("old"));
    unzip::fuzz::WriteBytes(archive, archive_bytes);
  }

  static std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Layout layout;
  if (size == 0) return 0;
  layout.Prepare({data + 1, size - 1});
  auto outside_before = unzip::fuzz::Snapshot(layout.top, layout.dest);
  auto dest_before = unzip::fuzz::Snapshot(layout.dest, {});

  UnzipCallbackRecord callbacks{Print, nullptr, ReplaceAll, Password, Listed, Go, {}};
  unzip::ExtractOptions options = OptionsFrom(data[0], layout.archive, layout.dest);
  unzip::Reporter reporter(callbacks, options.message_level, options.verbose);
  unzip::fuzz::CheckedFileSystem checked(layout.dest);
  unzip::Status status = unzip::RunExtraction(options, reporter, checked);

  Check(unzip::fuzz::Snapshot(layout.top, layout.dest) == outside_before,
        "a file outside the destination changed");
  unzip::fuzz::CheckLinksInside(layout.dest);
  if (!status || !options.WritesFiles()) {
    Check(unzip::fuzz::Snapshot(layout.dest, {}) == dest_before,
          "the destination changed although nothing was to be written");
  }
  return 0;
}
