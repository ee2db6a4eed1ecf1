/*
 * Loads test streams from UNZIP_STREAMS_DIR, where table.txt lists one name per line and each name
 * has a .in file, the encoded stream, and a .out file, the bytes expected from it. A prefix that
 * matches no name fails the calling test, so a loop over no streams cannot pass.
 */
#include "codecs/tests/stream_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "test_support/read_file.h"

namespace unzip::codecs::testing {
namespace {

StreamCase Load(const std::string& name) {
  std::string base = std::string(UNZIP_STREAMS_DIR) + "/" + name;
  using nimbal::testing::ReadWholeFile;
  return {name, ReadWholeFile<std::vector<uint8_t>>(base + ".in"),
          ReadWholeFile<std::vector<uint8_t>>(base + ".out")};
}

}  // namespace

std::vector<StreamCase> LoadStreams(const std::string& prefix) {
  std::ifstream table(std::string(UNZIP_STREAMS_DIR) + "/table.txt");
  std::vector<StreamCase> cases;
  for (std::string name; std::getline(table, name);) {
    if (name.rfind(prefix, 0) == 0) cases.push_back(Load(name));
  }
  EXPECT_FALSE(cases.empty()) << prefix;
  return cases;
}

StreamCase LoadStream(const std::string& name) { return Load(name); }

}  // namespace unzip::codecs::testing
