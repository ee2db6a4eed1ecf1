/*
 * Checks how a command line becomes ToolOptions, a request for help or version, or a UsageError.
 * Accepted lines go through Parsed, which unwraps the options so that a test can compare single
 * fields; the other outcomes are read from the variant directly. The cases pin down the rules
 * between options: which exclude each other, which make the folder unnecessary, and what "--" does
 * to the arguments after it. One test looks at the form of the version line instead.
 */
#include "tool_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace nimbal_unzip {
namespace {

using Args = std::vector<std::wstring>;

// ADD_FAILURE marks the test as failed but lets it go on, so the caller gets default options and
// may report further mismatches that follow from the first one. The options are returned by copy,
// because the pointer leads into the local outcome.
ToolOptions Parsed(const Args& args) {
  const ParseOutcome outcome = ParseCommandLine(args);
  const auto* options = std::get_if<ToolOptions>(&outcome);
  if (options == nullptr) {
    ADD_FAILURE() << "not accepted";
    return {};
  }
  return *options;
}

TEST(ParseCommandLine, ReadsEveryOption) {
  // Options of one exclusive group cannot stand together, so just one of each group appears here.
  // --include is given twice to show that patterns add up in their order.
  const ToolOptions o =
      Parsed({L"a.zip", L"-d", L"out", L"--password-file", L"pw", L"--flat", L"--only-newer",
              L"--ask", L"--include", L"*.txt", L"--include", L"b/[a-c]?", L"--exclude", L"x*",
              L"--ignore-case", L"--comment", L"--verbose"});
  EXPECT_EQ(o.archive, L"a.zip");
  EXPECT_EQ(o.destination, L"out");
  EXPECT_EQ(o.password_file, L"pw");
  EXPECT_TRUE(o.flat);
  EXPECT_EQ(o.newer, NewerMode::kOnlyNewer);
  EXPECT_EQ(o.overwrite, OverwriteMode::kAsk);
  EXPECT_EQ(o.include, (std::vector<std::wstring>{L"*.txt", L"b/[a-c]?"}));
  EXPECT_EQ(o.exclude, (std::vector<std::wstring>{L"x*"}));
  EXPECT_TRUE(o.ignore_case);
  EXPECT_TRUE(o.comment);
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);
  EXPECT_FALSE(o.list);
  EXPECT_FALSE(o.test);
}

TEST(ParseCommandLine, DefaultsExtractEverythingAndOverwrite) {
  // The archive comes last here and first in the test above: its place among the options is free.
  const ToolOptions o = Parsed({L"-d", L"out", L"a.zip"});
  EXPECT_EQ(o.archive, L"a.zip");
  EXPECT_EQ(o.newer, NewerMode::kAll);
  EXPECT_EQ(o.overwrite, OverwriteMode::kAlways);
  EXPECT_EQ(o.verbosity, Verbosity::kNormal);
  EXPECT_FALSE(o.flat || o.ignore_case || o.comment || o.password_file);
}

TEST(ParseCommandLine, ListAndTestNeedNoFolder) {
  // The same line without --list would be refused for want of a folder.
  EXPECT_TRUE(Parsed({L"a.zip", L"--list"}).list);
  EXPECT_TRUE(Parsed({L"--test", L"a.zip"}).test);
}

TEST(ParseCommandLine, DoubleDashEndsOptions) {
  // Without the "--", --list would switch the mode and no archive would be named. As this is then
  // an extraction, -d is still required.
  EXPECT_EQ(Parsed({L"-d", L"out", L"--", L"--list"}).archive, L"--list");
}

TEST(ParseCommandLine, HelpWinsOverEverything) {
  // The first line has no -d, yet it is not an error: help is returned as soon as it is reached,
  // before the check for completeness.
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(ParseCommandLine({L"a.zip", L"--help"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(ParseCommandLine({L"-h"})));
}

TEST(ParseCommandLine, VersionNeedsNoArchive) {
  EXPECT_TRUE(std::holds_alternative<VersionRequest>(ParseCommandLine({L"--version"})));
  EXPECT_TRUE(std::holds_alternative<VersionRequest>(
      ParseCommandLine({L"a.zip", L"--list", L"--version"})));
  // After "--" it is an archive's name.
  EXPECT_EQ(Parsed({L"--list", L"--", L"--version"}).archive, L"--version");
}

TEST(VersionText, IsOneLineWithThreeNumbers) {
  const std::wstring text = VersionText();
  // regex_match has to cover the whole text, so a second line or a missing line end fails the
  // test.
  EXPECT_TRUE(std::regex_match(text, std::wregex(LR"(nimbal-unzip \d+\.\d+\.\d+\n)")))
      << std::string(text.begin(), text.end());
}

TEST(ParseCommandLine, RefusesBadCommandLines) {
  const std::vector<Args> cases = {
      {},
      {L"a.zip"},                                  // no folder
      {L"-d", L"out"},                             // no archive
      {L"a.zip", L"b.zip", L"-d", L"out"},         // two archives
      {L"a.zip", L"-d"},                           // value missing
      {L"a.zip", L"-d", L"out", L"--include"},     // value missing
      {L"a.zip", L"-d", L"out", L"--frobnicate"},  // unknown
      {L"a.zip", L"-d", L"out", L"--newer", L"--only-newer"},
      {L"a.zip", L"-d", L"out", L"--no-overwrite", L"--ask"},
      {L"a.zip", L"-d", L"out", L"--quiet", L"--verbose"},
      {L"a.zip", L"--list", L"--test"},
  };
  for (const Args& args : cases) {
    // Kept in a variable because get_if returns a pointer into it.
    const ParseOutcome outcome = ParseCommandLine(args);
    const auto* error = std::get_if<UsageError>(&outcome);
    // Stops the test at the first line wrongly accepted, since `error` is read just below.
    ASSERT_NE(error, nullptr) << "accepted case with " << args.size() << " arguments";
    EXPECT_FALSE(error->message.empty());
  }
}

TEST(ParseCommandLine, RepeatingASwitchIsNoConflict) {
  // A conflict needs two different options of one group; the same one twice is accepted.
  EXPECT_EQ(Parsed({L"a.zip", L"-d", L"o", L"--newer", L"--newer"}).newer, NewerMode::kNewer);
}

TEST(ParseCommandLine, KeepsAtMostAHundredPatternsPerList) {
  Args args = {L"a.zip", L"-d", L"out"};
  // Fills the list exactly to its limit: a hundred patterns pass, and the one added after the loop
  // is refused.
  for (int i = 0; i < 100; ++i) {
    args.push_back(L"--exclude");
    args.push_back(L"p" + std::to_wstring(i));
  }
  EXPECT_EQ(Parsed(args).exclude.size(), 100u);
  args.push_back(L"--exclude");
  args.push_back(L"one-too-many");
  EXPECT_TRUE(std::holds_alternative<UsageError>(ParseCommandLine(args)));
}

}  // namespace
}  // namespace nimbal_unzip
