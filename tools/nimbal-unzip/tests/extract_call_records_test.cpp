/*
 * Builds ToolOptions values by hand and compares the library records that ExtractCallRecords makes
 * of them. The first test walks a table with one row per command-line option, changing the options
 * and the expected slots side by side, so a row states only what differs from the default. The
 * other two follow the texts: archive path, destination folder and the include and exclude lists,
 * given wide and read back as narrow strings. ParseCommandLine takes no part.
 */
#include "extract_call_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbal_unzip {
namespace {

// Slots that the default command line sets to 1; every other slot is 0.
struct Slots {
  // The initial values are the expectation for a command line with no options. The level stays at
  // 2 under --verbose, which has a slot of its own, and drops to 0 only for --quiet.
  int32_t only_newer = 0, prompt = 0, level = 2, test = 0, list = 0, newer = 0, comment = 0,
          honor = 1, overwrite = 1, verbose = 0, case_sensitive = 1;
};

// EXPECT rather than ASSERT lets one run show every wrong slot of a row, and the trace adds the
// row's label to each failure. The four slots compared with a literal 0 have no field in Slots,
// because no row of the table may change them.
void ExpectSlots(const UnzipOptionRecord& r, const Slots& s, const char* label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(r.ExtractOnlyNewer, s.only_newer);
  EXPECT_EQ(r.SpaceToUnderScore, 0);
  EXPECT_EQ(r.PromptOverwrite, s.prompt);
  EXPECT_EQ(r.MessageLevel, s.level);
  EXPECT_EQ(r.WriteToStdOut, 0);
  EXPECT_EQ(r.TestZip, s.test);
  EXPECT_EQ(r.ExtractList, s.list);
  EXPECT_EQ(r.ExtractNewer, s.newer);
  EXPECT_EQ(r.DisplayComment, s.comment);
  EXPECT_EQ(r.HonorDirectories, s.honor);
  EXPECT_EQ(r.OverWriteFiles, s.overwrite);
  EXPECT_EQ(r.ConvertCRtoCRLF, 0);
  EXPECT_EQ(r.Verbose, s.verbose);
  EXPECT_EQ(r.CaseSensitive, s.case_sensitive);
  EXPECT_EQ(r.Privilege, 0);
}

TEST(ExtractCallRecords, EachOptionFillsItsSlots) {
  struct Case {
    const char* label;
    void (*change)(ToolOptions&);
    void (*expect)(Slots&);
  };
  // Some options clear a slot instead of setting one: --flat turns honor from 1 to 0. --ask
  // touches two, overwrite to 0 and prompt to 1. The lambdas capture nothing, which is what lets
  // them convert to the plain function pointers of Case.
  const Case cases[] = {
      {"default", [](ToolOptions&) {}, [](Slots&) {}},
      {"--list", [](ToolOptions& o) { o.list = true; }, [](Slots& s) { s.list = 1; }},
      {"--test", [](ToolOptions& o) { o.test = true; }, [](Slots& s) { s.test = 1; }},
      {"--flat", [](ToolOptions& o) { o.flat = true; }, [](Slots& s) { s.honor = 0; }},
      {"--newer", [](ToolOptions& o) { o.newer = NewerMode::kNewer; },
       [](Slots& s) { s.newer = 1; }},
      {"--only-newer", [](ToolOptions& o) { o.newer = NewerMode::kOnlyNewer; },
       [](Slots& s) { s.only_newer = 1; }},
      {"--no-overwrite", [](ToolOptions& o) { o.overwrite = OverwriteMode::kNever; },
       [](Slots& s) { s.overwrite = 0; }},
      {"--ask", [](ToolOptions& o) { o.overwrite = OverwriteMode::kAsk; },
       [](Slots& s) { s.overwrite = 0, s.prompt = 1; }},
      {"--ignore-case", [](ToolOptions& o) { o.ignore_case = true; },
       [](Slots& s) { s.case_sensitive = 0; }},
      {"--comment", [](ToolOptions& o) { o.comment = true; }, [](Slots& s) { s.comment = 1; }},
      {"--quiet", [](ToolOptions& o) { o.verbosity = Verbosity::kQuiet; },
       [](Slots& s) { s.level = 0; }},
      {"--verbose", [](ToolOptions& o) { o.verbosity = Verbosity::kVerbose; },
       [](Slots& s) { s.verbose = 1; }},
  };
  for (const Case& c : cases) {
    ToolOptions options;
    options.archive = L"a.zip";
    options.destination = L"out";
    c.change(options);
    Slots slots;
    c.expect(slots);
    ExtractCallRecords records(options);
    ExpectSlots(records.Options(), slots, c.label);
  }
}

TEST(ExtractCallRecords, CarriesPathsAndNameLists) {
  ToolOptions options;
  options.archive = L"dir/a*.zip";
  options.destination = L"out";
  options.include = {L"*.txt", L"b?"};
  options.exclude = {L"[xy]*"};
  ExtractCallRecords records(options);
  EXPECT_STREQ(records.Options().ZipFileName, "dir/a*.zip");
  EXPECT_STREQ(records.Options().ExtractDir, "out");
  ASSERT_EQ(records.IncludeCount(), 2);
  EXPECT_STREQ(records.IncludeList()->names[0], "*.txt");
  EXPECT_STREQ(records.IncludeList()->names[1], "b?");
  // The slot after the last name is null: two patterns fill names[0] and names[1], so names[2]
  // ends the list.
  EXPECT_EQ(records.IncludeList()->names[2], nullptr);
  ASSERT_EQ(records.ExcludeCount(), 1);
  EXPECT_STREQ(records.ExcludeList()->names[0], "[xy]*");
}

TEST(ExtractCallRecords, AFolderNotGivenIsNull) {
  ToolOptions options;
  options.archive = L"a.zip";
  options.list = true;
  ExtractCallRecords records(options);
  EXPECT_EQ(records.Options().ExtractDir, nullptr);
  EXPECT_EQ(records.IncludeCount(), 0);
  EXPECT_EQ(records.ExcludeCount(), 0);
}

}  // namespace
}  // namespace nimbal_unzip
