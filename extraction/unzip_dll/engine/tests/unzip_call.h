#pragma once
// Calls Wiz_SingleEntryUnzip as an outside caller would, with callbacks
// that record what they were given and answer from a script.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support/read_file.h"
#include "unzip32.h"

namespace unzip::testing {

struct ListingCall {
  uint32_t size, compressed, factor, month, day, year, hour, minute;
  std::string name, method;
  uint32_t crc;
  char encrypted;
};

// What the callbacks saw, and how they answer.
struct CallLog {
  std::string printed;
  std::vector<std::string> replace_names;
  std::vector<std::pair<std::string, uint32_t>> announced;
  std::vector<ListingCall> listed;
  std::vector<std::string> password_entries;
  bool buffer_sizes_ok = true;

  int32_t replace_answer = UNZIP_REPLACE_OVERWRITE;
  std::deque<std::string> passwords;  // empty: declines
  int abort_at_file = -1;             // service answers 1 for this file (0-based)
};

struct UnzipCall {
  UnzipOptionRecord options{};
  std::vector<std::string> include, exclude;
  bool with_password_callback = true;
  CallLog log;

  UnzipCall(const std::filesystem::path& archive, const std::filesystem::path& destination);
  int32_t Run();

 private:
  std::string archive_, destination_;
};

// Every file, folder and link under `root`: relative path → Content() of
// a file, "<dir>" for a folder, "<link>target" for a link.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);
// The data itself when short, else its size and hash (short failure output).
std::string Content(const std::string& data);

inline std::string ReadFile(const std::filesystem::path& path) {
  return nimbal::testing::ReadWholeFile(path);
}
void WriteFile(const std::filesystem::path& path, const std::string& data);

// A fresh, empty folder for one test.
std::filesystem::path ScratchFolder(const std::string& name);

}  // namespace unzip::testing
