// Whole extractions through the engine's core on the in-memory
// environment (the archive in it too), under POSIX and under Windows rules, whatever this build
// runs on: what each host refuses before writing, and what a name reaches
// there (another case, an 8.3 alias).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/extraction.h"
#include "engine/reporter.h"
#include "engine/tests/zip_builder.h"
#include "environment/memory_file_system.h"

namespace unzip::testing {
namespace {

using Tree = std::map<std::string, std::string>;
// Listed, not a map, in the table: GCC 12 at -O3 warns falsely on maps
// built inside an aggregate.
using Files = std::vector<std::pair<std::string, std::string>>;

// Sorts the listed files by name, so the order in which a case lists them does not matter when
// compared with a snapshot.
Tree TreeOf(const Files& files) { return Tree(files.begin(), files.end()); }

// Output of the latest run only: Extract empties it before each one.
std::string g_printed;

int32_t UZ_CALL Print(char* text, int32_t length) {
  g_printed.append(text, static_cast<std::size_t>(length));
  return 0;
}

ZipItem Executable(std::string name) {
  ZipItem item = File(std::move(name), "#!/bin/sh\n");
  // Octal: 0100000 marks a regular file and 755 gives the execute bits. Under POSIX rules the
  // snapshot shows them as "+x" after the content; under Windows rules nothing is added.
  item.unix_mode = 0100755;
  return item;
}

// `tree` is read only when the run is expected to succeed; a refusal is compared with the case's
// `installed` files instead.
struct Outcome {
  bool refused;  // then the installation must be as it was
  Files tree;
};

// Each case runs once per host from the same items and installation. When a refusal is expected,
// the offending entry must come last in `items`, because the test looks for the last name in the
// printed text.
struct Case {
  const char* label;
  std::vector<ZipItem> items;
  Files installed;
  OverwritePolicy overwrite;
  Outcome posix;
  Outcome windows;
};

const Outcome kRefused{true, {}};

// Returns void because gtest's ASSERT leaves the function with a plain return. The parent folder
// must already have been made.
void Put(FileSystem& fs, const std::string& path, const std::string& data) {
  auto file = fs.CreateNew(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()).ok());
  ASSERT_TRUE((*file)->Close().ok());
}

// The archive, the installation and the run, all in `fs`.
Status Extract(FileSystem& fs, const Case& c) {
  // Parents come before children, and the same paths serve both hosts. The archive goes beside
  // C:/Nimbal, not in it, so that it stays out of the snapshots.
  EXPECT_TRUE(fs.MakeFolder("C:").ok());
  EXPECT_TRUE(fs.MakeFolder("C:/Nimbal").ok());
  for (const auto& [name, data] : c.installed) Put(fs, "C:/Nimbal/" + name, data);
  Put(fs, "C:/update.zip", BuildZip(c.items));
  UnzipCallbackRecord callbacks{};
  callbacks.print = Print;
  g_printed.clear();
  Reporter reporter(callbacks, 2, false);
  ExtractOptions options;
  options.archive_path = "C:/update.zip";
  options.destination = "C:/Nimbal";
  options.overwrite = c.overwrite;
  return RunExtraction(options, reporter, fs);
}

TEST(HostRules, EachHostRefusesWhatItCannotHoldAndReachesWhatItsNamesReach) {
  const OverwritePolicy always = OverwritePolicy::kAlways;
  const Files kept = {{"keep.txt", "old"}};
  // Builds the expected tree with the content "x", so an entry used with it must hold "x" too:
  // added("CON") is keep.txt with "old" plus CON with "x".
  auto added = [&](const std::string& name) {
    Files tree = kept;
    tree.emplace_back(name, "x");
    return Outcome{false, tree};
  };
  // Where both hosts accept, the trees show what a name reaches. README.TXT lands beside
  // Readme.txt under POSIX rules but replaces it under Windows rules, taking the new spelling.
  // LONGFI~1.TXT reaches LongFileName.txt there, so kSkip leaves the old file alone; were the
  // alias missed, a second file would appear. The link becomes a plain file holding its target's
  // text.
  const Case cases[] = {
      {"device", {File("CON", "x")}, kept, always, added("CON"), kRefused},
      {"device with extension", {File("aux.txt", "x")}, kept, always, added("aux.txt"), kRefused},
      {"numbered device", {File("Com1.log", "x")}, kept, always, added("Com1.log"), kRefused},
      {"trailing dot", {File("name.", "x")}, kept, always, added("name."), kRefused},
      {"trailing space", {File("name ", "x")}, kept, always, added("name "), kRefused},
      {"stream", {File("a.txt:s", "x")}, kept, always, added("a.txt:s"), kRefused},
      {"our journal's alias",
       {File("NIMBAL~1.JOU", "x")},
       kept,
       always,
       added("NIMBAL~1.JOU"),
       kRefused},
      {"our journal in capitals",
       {File(".NIMBAL-UNZIP.JOURNAL", "x")},
       kept,
       always,
       added(".NIMBAL-UNZIP.JOURNAL"),
       kRefused},
      {"names differing in case",
       {File("a.txt", "1"), File("A.TXT", "2")},
       {},
       always,
       {false, {{"a.txt", "1"}, {"A.TXT", "2"}}},
       kRefused},
      {"an installed file in another case",
       {File("README.TXT", "new")},
       {{"Readme.txt", "old"}},
       always,
       {false, {{"Readme.txt", "old"}, {"README.TXT", "new"}}},
       {false, {{"README.TXT", "new"}}}},
      {"an installed file by its 8.3 alias, kept",
       {File("LONGFI~1.TXT", "new")},
       {{"LongFileName.txt", "old"}},
       OverwritePolicy::kSkip,
       {false, {{"LongFileName.txt", "old"}, {"LONGFI~1.TXT", "new"}}},
       {false, {{"LongFileName.txt", "old"}}}},
      {"a link, and the exec bit",
       {File("target.txt", "t"), Symlink("link", "target.txt"), Executable("run.sh")},
       {},
       always,
       {false, {{"target.txt", "t"}, {"link", "<link>target.txt"}, {"run.sh", "#!/bin/sh\n+x"}}},
       {false, {{"target.txt", "t"}, {"link", "target.txt"}, {"run.sh", "#!/bin/sh\n"}}}},
  };
  for (const Case& c : cases) {
    for (const HostRules* rules : {&kPosixRules, &kWindowsRules}) {
      // Compares addresses, so the loop must go over the two rule objects themselves and not over
      // copies.
      const bool windows = rules == &kWindowsRules;
      SCOPED_TRACE(std::string(c.label) + (windows ? ", Windows rules" : ", POSIX rules"));
      // A new file system for each run, so nothing written under one host's rules is there for the
      // next.
      MemoryFileSystem fs(*rules);
      const Outcome& expected = windows ? c.windows : c.posix;
      Status status = Extract(fs, c);
      if (expected.refused) {
        // Must be an ASSERT: the next line reads error(), which only a failed status has.
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, ErrorKind::kUnsafeEntry) << status.error().message;
        // The user must be told which entry was refused. For names differing in case that is
        // A.TXT, the second to claim the name.
        EXPECT_NE(g_printed.find(c.items.back().name), std::string::npos) << g_printed;
        // The whole tree is compared, so an entry written before the refusal, such as a.txt ahead
        // of A.TXT, would show here.
        EXPECT_EQ(fs.Snapshot("C:/Nimbal"), TreeOf(c.installed));
      } else {
        ASSERT_TRUE(status.ok()) << status.error().message;
        EXPECT_EQ(fs.Snapshot("C:/Nimbal"), TreeOf(expected.tree));
      }
    }
  }
}

}  // namespace
}  // namespace unzip::testing
