#pragma once
// A scratch folder with an archive and a destination, for tests that go
// through the library's public entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/tests/unzip_call.h"
#include "engine/tests/zip_builder.h"

namespace unzip::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = ScratchFolder("work");
    dest_ = work_ / "dest";
  }

  std::filesystem::path Archive(const std::vector<ZipItem>& items,
                                const std::string& name = "a.zip",
                                const std::string& comment = "") {
    WriteFile(work_ / name, BuildZip(items, comment));
    return work_ / name;
  }

  // The destination with a few files, as an installation to update.
  void Install(const std::map<std::string, std::string>& files) {
    for (const auto& [name, data] : files) WriteFile(dest_ / name, data);
  }

  std::filesystem::path work_;
  std::filesystem::path dest_;
};

}  // namespace unzip::testing
