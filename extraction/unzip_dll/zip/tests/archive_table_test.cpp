// Real archives, each with what it must give: the shared conformance
// corpus (archives of many producers) and the archives made for these
// tests by make_fixtures.py.
#include "zip/tests/archive_table.h"

#include <gtest/gtest.h>

namespace unzip::testing {
namespace {

class ArchiveTableTest : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveTableTest, ReadsAsTheTableSays) { CheckArchive(GetParam()); }

std::string CaseName(const ::testing::TestParamInfo<ArchiveCase>& info) {
  std::string name;
  for (char ch : info.param.path.parent_path().filename().string() + "_" +
                     info.param.path.filename().string()) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name;
}

// Empty (and so skipped) when the corpus is not beside the project.
INSTANTIATE_TEST_SUITE_P(Corpus, ArchiveTableTest,
                         ::testing::ValuesIn(LoadTable(UNZIP_CORPUS_TABLE, UNZIP_CORPUS_DIR)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Made, ArchiveTableTest,
                         ::testing::ValuesIn(LoadTable(UNZIP_FIXTURES_DIR "/table.txt",
                                                       UNZIP_FIXTURES_DIR)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Zstd, ArchiveTableTest,
                         ::testing::ValuesIn(LoadTable(UNZIP_ZSTD_ZIPS_DIR "/table.txt",
                                                       UNZIP_ZSTD_ZIPS_DIR)),
                         CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArchiveTableTest);

}  // namespace
}  // namespace unzip::testing
