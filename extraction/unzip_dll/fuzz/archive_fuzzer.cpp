// An archive from fuzzed bytes: the end records, the central directory
// with its extra fields and the local headers are read by Open(); then
// every entry is described and read back within a byte budget.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/utf8.h"
#include "zip/entry_names.h"
#include "zip/zip_archive.h"

namespace {

using unzip::fuzz::Check;

// Inflating a fuzzed stream can yield a thousand times its size.
constexpr uint64_t kReadBudget = 4u << 20;

void CheckEntry(const unzip::ZipEntry& entry, uint64_t file_size) {
  Check(unzip::utf8::IsWellFormed(entry.name), "entry name is not UTF-8");
  Check(entry.data_offset <= file_size, "entry data start past the end of the file");
  Check(entry.compressed_size <= file_size - entry.data_offset,
        "entry data run past the end of the file");
}

// Open() promises entries that share no bytes; a record written twice
// (same local header) is the one exception.
void CheckNoOverlap(const std::vector<unzip::ZipEntry>& entries) {
  std::vector<const unzip::ZipEntry*> sorted;
  for (const auto& entry : entries) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(),
            [](auto* a, auto* b) { return a->local_header_offset < b->local_header_offset; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    const auto* before = sorted[i - 1];
    if (before->local_header_offset == sorted[i]->local_header_offset) continue;
    Check(before->data_offset + before->compressed_size <= sorted[i]->local_header_offset,
          "entries overlap");
  }
}

uint64_t ReadEntry(const unzip::ZipArchive& archive, const unzip::ZipEntry& entry,
                   uint64_t budget) {
  if (!unzip::SupportedMethod(entry)) return 0;
  auto reader = archive.OpenEntry(entry, "fuzz");
  if (!reader) return 0;
  std::array<uint8_t, 16 * 1024> buffer{};
  uint64_t total = 0;
  while (total < budget) {
    auto got = (*reader)->Read(buffer);
    if (!got || *got == 0) break;
    total += *got;
    Check(total <= entry.uncompressed_size, "reader gave more than the declared size");
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto path = unzip::fuzz::ScratchRoot() / "archive.zip";
  unzip::fuzz::WriteBytes(path, {data, size});
  auto archive = unzip::ZipArchive::Open(path);
  if (!archive) {
    Check(!archive.error().message.empty(), "refusal without a message");
    return 0;
  }
  CheckNoOverlap(archive->entries());
  uint64_t budget = kReadBudget;
  for (const unzip::ZipEntry& entry : archive->entries()) {
    CheckEntry(entry, size);
    budget -= std::min(budget, ReadEntry(*archive, entry, budget));
  }
  return 0;
}
