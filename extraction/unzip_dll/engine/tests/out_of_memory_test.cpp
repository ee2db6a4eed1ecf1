// Memory running out at each allocation of a run in turn: the run ends with
// code 20 and one line saying so, and the destination is as it was; or the
// allocation was one the run could do without, and it succeeds whole.
//
// The library is linked into this program, not loaded, so that the
// allocator below serves its allocations on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/tests/unzip_call.h"
#include "engine/tests/zip_builder.h"
#include "environment/text_encoding.h"
#include "unzip32.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
std::atomic<long> g_allocations_left{-1};
std::atomic<long> g_allocations_seen{0};

void* Allocate(std::size_t size) {
  g_allocations_seen.fetch_add(1, std::memory_order_relaxed);
  if (g_allocations_left.load(std::memory_order_relaxed) >= 0 &&
      g_allocations_left.fetch_sub(1, std::memory_order_relaxed) == 0)
    throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace unzip::testing {
namespace {

// The callbacks allocate nothing: they run inside the counted call.
char g_printed[4096];
std::size_t g_printed_size = 0;

int32_t UZ_CALL Print(char* text, int32_t length) {
  std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(length),
                                           sizeof g_printed - 1 - g_printed_size);
  std::memcpy(g_printed + g_printed_size, text, size);
  g_printed_size += size;
  g_printed[g_printed_size] = '\0';
  return 0;
}

int32_t UZ_CALL Service(char*, uint32_t) { return 0; }

// One call with the allocation numbered `failing` made to fail.
int32_t RunFailingAt(long failing, const std::string& archive, const std::string& destination) {
  std::string archive_text = archive, destination_text = destination;
  UnzipOptionRecord options{};
  options.OverWriteFiles = 1;
  options.HonorDirectories = 1;
  options.MessageLevel = 1;
  options.ZipFileName = archive_text.data();
  options.ExtractDir = destination_text.data();
  UnzipNameList none{};
  UnzipCallbackRecord callbacks{};
  callbacks.print = Print;
  callbacks.service = Service;
  g_printed_size = 0;
  g_printed[0] = '\0';
  g_allocations_seen = 0;
  g_allocations_left = failing;
  int32_t code = Wiz_SingleEntryUnzip(0, &none, 0, &none, &options, &callbacks);
  g_allocations_left = -1;
  return code;
}

std::string Utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(OutOfMemory, EveryAllocationFailingInTurnLeavesTheDestinationOrUpdatesItWhole) {
  std::filesystem::path work = ScratchFolder("out-of-memory");
  std::filesystem::path dest = work / "dest";
  std::filesystem::path archive = work / "update.zip";
  WriteFile(archive,
            BuildZip({File("app.exe", std::string(40000, 'n')), File("lib/core.dll", "new core"),
                      Folder("docs/"), File("docs/deep/er/readme.txt", "new readme"),
                      File("data/new.bin", std::string(3000, 'd'))}));
  WriteFile(dest / "app.exe", "old app");
  WriteFile(dest / "lib/core.dll", "old core");
  WriteFile(dest / "keep.txt", "mine");
  const auto before = Snapshot(dest);

  ASSERT_EQ(RunFailingAt(-1, Utf8(archive), Utf8(work / "probe")), UNZIP_OK) << g_printed;
  const long allocations = g_allocations_seen;
  const auto after = Snapshot(work / "probe");
  ASSERT_GT(allocations, 10);

  auto updated_tree = [&](const auto& extracted) {
    auto updated = before;
    for (const auto& [name, content] : extracted) updated[name] = content;
    return updated;
  };
  // The line as the caller's code page writes it.
  const std::string line_start = ToCallerText("Mémoire insuffisante");
  // Every allocation up to a few hundred, then a spread of the rest.
  const long step = allocations > 400 ? allocations / 200 : 1;
  int failed_runs = 0;
  for (long failing = 0; failing < allocations; failing += failing < 300 ? 1 : step) {
    int32_t code = RunFailingAt(failing, Utf8(archive), Utf8(dest));
    std::string printed = g_printed;
    auto now = Snapshot(dest);
    if (code == UNZIP_OK) {
      // Updated whole. What cleaning up could not do once the files stood
      // is the next run's: it must then leave exactly the update.
      if (now != updated_tree(after)) {
        ASSERT_TRUE(std::filesystem::exists(dest / ".nimbal-unzip.journal")) << failing;
        ASSERT_EQ(RunFailingAt(-1, Utf8(archive), Utf8(dest)), UNZIP_OK) << g_printed;
        now = Snapshot(dest);
      }
      auto updated = before;
      for (const auto& [name, content] : after) updated[name] = content;
      ASSERT_EQ(now, updated) << "allocation " << failing;
      std::filesystem::remove_all(dest);
      WriteFile(dest / "app.exe", "old app");
      WriteFile(dest / "lib/core.dll", "old core");
      WriteFile(dest / "keep.txt", "mine");
      continue;
    }
    ++failed_runs;
    ASSERT_EQ(code, UNZIP_ERROR_INTERNAL) << "allocation " << failing << ": " << printed;
    EXPECT_EQ(printed.rfind(line_start, 0), 0u) << "allocation " << failing << ": " << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1)
        << "allocation " << failing << ": " << printed;
    ASSERT_EQ(now, before) << "allocation " << failing << ": " << printed;
  }
  EXPECT_GT(failed_runs, 0);
}

}  // namespace
}  // namespace unzip::testing
