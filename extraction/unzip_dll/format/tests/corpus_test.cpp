// Every archive of the shared conformance corpus, read through the reader
// and compared with what the manifest says the archive holds.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "read_all.h"
#include "sha256.h"

namespace unzip {
namespace {

using testing::ReadEntry;
using testing::Sha256;

struct Expected {
  std::string type;
  uint64_t size = 0;
  std::string sha256;
};

// What one A line and its E lines say. The password is held decoded, and stays empty where the
// table has "-".
struct CorpusCase {
  std::string file;
  std::string expect;
  std::string password;
  std::set<std::string> features;
  std::vector<std::map<std::string, Expected>> lists;  // [0] main, then alternatives
};

std::string FromHex(const std::string& hex) {
  std::string out;
  // Steps by whole pairs: "414" gives only "A".
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// A table that cannot be opened yields no lines, and so an empty vector, not an error.
std::vector<CorpusCase> LoadCorpus() {
  std::vector<CorpusCase> cases;
  std::ifstream table(UNZIP_CORPUS_TABLE);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "A") {
      CorpusCase c;
      // List 0 is made at once, so that a case without E lines can still be matched against an
      // empty list.
      c.lists.resize(1);
      std::string password, features;
      fields >> c.file >> c.expect >> password >> features;
      if (password != "-") c.password = FromHex(password);
      std::istringstream list(features);
      // Features are separated by commas: "zstd,aes" becomes two members of the set, which HasAny
      // looks up by exact name.
      for (std::string f; std::getline(list, f, ',');) c.features.insert(f);
      cases.push_back(std::move(c));
    } else if (tag == "E" && !cases.empty()) {
      size_t index;
      Expected e;
      fields >> index >> e.type >> e.size >> e.sha256;
      std::string name;
      // Skips the blanks after the digest, then takes the whole rest of the line, so names keep
      // their inner spaces.
      std::getline(fields >> std::ws, name);
      auto& lists = cases.back().lists;
      // Lists are made as their index turns up: index 1 on a case that has only the main list
      // grows it to two.
      if (lists.size() <= index) lists.resize(index + 1);
      lists[index][name] = e;
    }
  }
  return cases;
}

bool HasAny(const CorpusCase& c, std::initializer_list<const char*> features) {
  for (const char* f : features) {
    if (c.features.count(f) != 0) return true;
  }
  return false;
}

// Faults only the extraction engine can see: names, duplicates.
bool EngineLevelFault(const CorpusCase& c) {
  // The reader may read every byte of such archives right, so the test does not ask it for a
  // failure.
  return HasAny(c, {"path-traversal", "absolute-path", "duplicate-names", "file-dir-conflict"});
}

// The outcome for one file. Size and digest describe whatever data came back, so they mean
// something only when status is good.
struct EntryResult {
  Status status;
  uint64_t size = 0;
  std::string sha256;
};

struct ArchiveResult {
  Status open;
  std::map<std::string, EntryResult> files;  // by name, directories left out
  size_t unsupported = 0;
  size_t failed = 0;  // unsupported ones included
};

ArchiveResult ReadArchive(const CorpusCase& c) {
  ArchiveResult result;
  // The table gives paths relative to the corpus folder.
  auto archive = ZipArchive::Open(std::filesystem::path(UNZIP_CORPUS_DIR) / c.file);
  if (!archive) {
    result.open = archive.error();
    return result;
  }
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.is_directory) continue;
    // The map keeps one result per name, so a later entry with the same name overwrites the
    // earlier one, while the counters go on counting both.
    EntryResult& r = result.files[entry.name];
    // The refusal is counted here but does not skip the read, so the entry also goes through
    // ReadEntry and its failure is counted there.
    if (Status supported = SupportedMethod(entry); !supported) {
      EXPECT_EQ(supported.error().kind, ErrorKind::kUnsupported);
      ++result.unsupported;
    }
    auto read = ReadEntry(*archive, entry, c.password);
    r.status = read.status;
    r.size = read.data.size();
    // The digest is taken even after a failed read; ExpectMatchingList passes over such entries.
    Sha256 hash;
    hash.Update({reinterpret_cast<const uint8_t*>(read.data.data()), read.data.size()});
    r.sha256 = hash.HexDigest();
    if (!r.status) ++result.failed;
  }
  return result;
}

// Each file read right must be the one of the manifest's lists it matches.
void ExpectMatchingList(const CorpusCase& c, const ArchiveResult& result, bool all_read) {
  // Gathers the problems of each list that did not fit, to be shown only when none of them does.
  std::string best;
  for (const auto& list : c.lists) {
    std::string problems;
    size_t files = 0;
    for (const auto& [name, e] : list) files += e.type != "dir";
    // Catches files that are listed but absent, which the loop over the results cannot see. It
    // applies only when everything should have been read.
    if (all_read && files != result.files.size()) problems += " file count;";
    for (const auto& [name, r] : result.files) {
      auto it = list.find(name);
      if (!r.status) continue;
      if (it == list.end()) {
        if (all_read) problems += " unexpected " + name + ";";
      } else if (it->second.sha256 != r.sha256 || it->second.size != r.size) {
        problems += " content of " + name + ";";
      }
    }
    // One fitting list is enough, and the complaints about earlier ones are dropped.
    if (problems.empty()) return;
    best += "\n  list:" + problems;
  }
  ADD_FAILURE() << "no manifest list matches:" << best;
}

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusTest, ReadsAsTheManifestSays) {
  const CorpusCase& c = GetParam();
  ArchiveResult result = ReadArchive(c);
  bool method_refused = HasAny(c, {"bzip2", "lzma", "xz", "zstd", "ppmd", "implode", "shrink",
                                   "deflate64", "strong-encryption", "unsupported-method"});
  if (c.expect == "ok") {
    // Stops here when the archive did not open, as its results would be empty and the checks below
    // would only add noise.
    ASSERT_TRUE(result.open) << result.open.error().message;
    if (method_refused) {
      EXPECT_GT(result.unsupported, 0u);
      EXPECT_EQ(result.failed, result.unsupported);
      // Files that could be read must still match; the file count and unlisted names are left
      // aside.
      ExpectMatchingList(c, result, false);
    } else {
      for (const auto& [name, r] : result.files) {
        EXPECT_TRUE(r.status) << name << ": " << r.status.error().message;
      }
      ExpectMatchingList(c, result, true);
    }
  } else if (c.expect == "partial") {
    EXPECT_TRUE(!result.open || result.failed > 0) << "every entry read fine";
  } else if (!EngineLevelFault(c)) {
    // Reached for outcomes other than "ok" and "partial". With a name such as "path-traversal"
    // among the features nothing is checked.
    EXPECT_TRUE(!result.open || result.failed > 0) << "damage not seen";
  }
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name;
  // GoogleTest wants names of letters, digits and underscores, so "a-b.zip" becomes "a_b_zip";
  // files differing only in punctuation would clash. The cast matters because isalnum is undefined
  // for negative char values.
  for (char ch : info.param.file) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(LoadCorpus()), CaseName);
// Without this, GoogleTest reports a failure when the table yields no cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTest);

}  // namespace
}  // namespace unzip
