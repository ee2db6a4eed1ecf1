/*
 * Turns a text table into archive cases and checks one archive against its case. An A line starts
 * a case and the E lines after it fill the lists of the latest case, so the order of lines in the
 * table matters. The check first reads the whole archive into results kept by name, then compares
 * these with the lists, of which one full match is enough. The case's expectation and its feature
 * tags decide which failures are accepted.
 */
#include "zip/tests/archive_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "zip/tests/hex_sha256.h"
#include "zip/tests/read_all.h"
#include "zip/zip_archive.h"

namespace unzip::testing {
namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  // Takes whole pairs only: "4142" gives "AB", an odd last digit is dropped and an empty string
  // gives an empty result.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

ArchiveCase ParseArchiveLine(std::istringstream& fields, const std::filesystem::path& folder) {
  ArchiveCase c;
  // The main list exists even when no E line follows, so such an archive is compared with an empty
  // list; with no list at all nothing could match.
  c.lists.resize(1);
  std::string file, password, features;
  fields >> file >> c.expect >> password >> features;
  c.path = folder / file;
  // A dash stands for no password, since an empty field cannot be read with >>.
  if (password != "-") c.password = FromHex(password);
  std::istringstream list(features);
  for (std::string f; std::getline(list, f, ',');) c.features.insert(f);
  return c;
}

void ParseEntryLine(std::istringstream& fields, ArchiveCase& c) {
  size_t index;
  Expected e;
  fields >> index >> e.type >> e.size >> e.sha256;
  std::string name;
  // The name is the rest of the line, so it may contain spaces.
  std::getline(fields >> std::ws, name);
  // Lists may be named in any order: index 2 on a new case grows it to three lists, with list 1
  // empty until its own lines come.
  if (c.lists.size() <= index) c.lists.resize(index + 1);
  c.lists[index][name] = e;
}

bool HasAny(const ArchiveCase& c, std::initializer_list<const char*> features) {
  for (const char* f : features) {
    if (c.features.count(f) != 0) return true;
  }
  return false;
}

// Faults only the extraction engine can see: names, duplicates.
bool EngineLevelFault(const ArchiveCase& c) {
  return HasAny(c, {"path-traversal", "absolute-path", "duplicate-names", "file-dir-conflict"});
}

bool MethodRefused(const ArchiveCase& c) {
  return HasAny(c, {"strong-encryption", "unsupported-method"});
}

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

ArchiveResult ReadArchive(const ArchiveCase& c) {
  ArchiveResult result;
  auto archive = ZipArchive::Open(c.path);
  if (!archive) {
    result.open = archive.error();
    return result;
  }
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.is_directory) continue;
    // Entries of the same name share one slot, so the last one read is kept, while the counters
    // below count each of them.
    EntryResult& r = result.files[entry.name];
    if (Status supported = SupportedMethod(entry); !supported) {
      EXPECT_EQ(supported.error().kind, ErrorKind::kUnsupported);
      ++result.unsupported;
    }
    // An unsupported entry is read all the same: it must fail here too, or the two counters would
    // differ in CheckArchive.
    auto read = ReadEntry(*archive, entry, c.password);
    r.status = read.status;
    r.size = read.data.size();
    if (!r.status) {
      ++result.failed;
      continue;
    }
    Sha256 hash;
    hash.Update({reinterpret_cast<const uint8_t*>(read.data.data()), read.data.size()});
    r.sha256 = hash.HexDigest();
  }
  return result;
}

// Each file read right must be the one of the list it matches.
void ExpectMatchingList(const ArchiveCase& c, const ArchiveResult& result, bool all_read) {
  std::string problems_by_list;
  for (const auto& list : c.lists) {
    std::string problems;
    size_t files = 0;
    for (const auto& [name, e] : list) files += e.type != "dir";
    if (all_read && files != result.files.size()) problems += " file count;";
    for (const auto& [name, r] : result.files) {
      auto it = list.find(name);
      // Failed entries are left to the caller, which judges them by status or by the counters.
      if (!r.status) continue;
      if (it == list.end()) {
        if (all_read) problems += " unexpected " + name + ";";
      } else if (it->second.sha256 != r.sha256 || it->second.size != r.size) {
        problems += " content of " + name + ";";
      }
    }
    if (problems.empty()) return;
    problems_by_list += "\n  list:" + problems;
  }
  ADD_FAILURE() << "no list matches:" << problems_by_list;
}

}  // namespace

std::vector<ArchiveCase> LoadTable(const std::filesystem::path& table,
                                   const std::filesystem::path& folder) {
  std::vector<ArchiveCase> cases;
  std::ifstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "A") cases.push_back(ParseArchiveLine(fields, folder));
    if (tag == "E" && !cases.empty()) ParseEntryLine(fields, cases.back());
  }
  return cases;
}

void PrintTo(const ArchiveCase& c, std::ostream* out) { *out << c.path.string(); }

void CheckArchive(const ArchiveCase& c) {
  ArchiveResult result = ReadArchive(c);
  if (c.expect == "ok") {
    ASSERT_TRUE(result.open) << result.open.error().message;
    if (MethodRefused(c)) {
      EXPECT_GT(result.unsupported, 0u);
      EXPECT_EQ(result.failed, result.unsupported);
      ExpectMatchingList(c, result, false);
      return;
    }
    for (const auto& [name, r] : result.files) {
      EXPECT_TRUE(r.status) << name << ": " << r.status.error().message;
    }
    ExpectMatchingList(c, result, true);
  } else if (c.expect == "partial" || !EngineLevelFault(c)) {
    EXPECT_TRUE(!result.open || result.failed > 0) << "damage not seen";
  }
}

}  // namespace unzip::testing
