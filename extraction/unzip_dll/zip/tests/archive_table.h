#pragma once
// A table of archives with what each must give (the corpus manifest, or
// the archives made for these tests), and the check of one archive.
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace unzip::testing {

struct Expected {
  std::string type;  // file, dir, symlink
  uint64_t size = 0;
  std::string sha256;
};

struct ArchiveCase {
  std::filesystem::path path;
  std::string expect;  // ok, error, partial
  std::string password;
  std::set<std::string> features;
  std::vector<std::map<std::string, Expected>> lists;  // [0] main, then alternatives
};

// For test names in failure reports.
void PrintTo(const ArchiveCase& c, std::ostream* out);

// Lines "A file expect password-hex features" then "E list type size sha name".
std::vector<ArchiveCase> LoadTable(const std::filesystem::path& table,
                                   const std::filesystem::path& folder);

// Opens and reads the whole archive; reports mismatches as test failures.
void CheckArchive(const ArchiveCase& c);

}  // namespace unzip::testing
