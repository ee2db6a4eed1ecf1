/*
 * Runs one unzip call from a test and keeps what its callbacks were told. Run lends the paths,
 * names and options to Wiz_SingleEntryUnzip and points g_log at its own log; the callbacks, plain
 * functions, reach that log only through this global, so one call at a time can run in the
 * process. Snapshot then turns a folder into a map that a test compares with the one it expects,
 * and ScratchFolder supplies the folder to work in.
 */
#include "engine/tests/unzip_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace unzip::testing {
namespace {

CallLog* g_log = nullptr;  // the call in progress; callbacks carry no context

int32_t UZ_CALL Print(char* text, int32_t length) {
  g_log->printed.append(text, static_cast<std::size_t>(length));
  return 0;
}

int32_t UZ_CALL Replace(char* name) {
  // The &= makes a failure stick: one name too long leaves the flag false whatever later calls
  // bring. The strict < keeps room for the ending zero.
  g_log->buffer_sizes_ok &= std::strlen(name) < UNZIP_LONG_BUFFER_SIZE;
  g_log->replace_names.push_back(name);
  return g_log->replace_answer;
}

int32_t UZ_CALL Password(char* buffer, int32_t size, char*, char* entry) {
  g_log->buffer_sizes_ok &= size == UNZIP_SHORT_BUFFER_SIZE;
  g_log->password_entries.push_back(entry);
  if (g_log->passwords.empty()) return 1;
  std::string answer = g_log->passwords.front();
  g_log->passwords.pop_front();
  // The zero fill also ends the string, so an answer must be shorter than size.
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  std::memcpy(buffer, answer.data(), answer.size());
  return 0;
}

void UZ_CALL Listing(uint32_t size, uint32_t compressed, uint32_t factor, uint32_t month,
                     uint32_t day, uint32_t year, uint32_t hour, uint32_t minute, char, char* name,
                     char* method, uint32_t crc, char encrypted) {
  g_log->listed.push_back(
      {size, compressed, factor, month, day, year, hour, minute, name, method, crc, encrypted});
}

int32_t UZ_CALL Service(char* name, uint32_t size) {
  // Taken before the append, so it is 0-based: with abort_at_file 1, the second file is recorded,
  // then answered 1. The default of -1 matches no file.
  int index = static_cast<int>(g_log->announced.size());
  g_log->announced.emplace_back(name, size);
  return index == g_log->abort_at_file ? 1 : 0;
}

std::string Utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

UnzipCall::UnzipCall(const std::filesystem::path& archive, const std::filesystem::path& destination)
    : archive_(Utf8(archive)), destination_(Utf8(destination)) {
  options.OverWriteFiles = 1;
  options.HonorDirectories = 1;
  options.MessageLevel = 2;
  options.CaseSensitive = 1;
}

int32_t UnzipCall::Run() {
  // The record borrows these strings' storage. Set here rather than in the constructor, the
  // pointers are right even if the object was copied or moved before the call.
  options.ZipFileName = archive_.data();
  options.ExtractDir = destination_.data();
  // Each list must fit the record's fixed array of names.
  UnzipNameList include_list{}, exclude_list{};
  for (std::size_t i = 0; i < include.size(); ++i) include_list.names[i] = include[i].data();
  for (std::size_t i = 0; i < exclude.size(); ++i) exclude_list.names[i] = exclude[i].data();
  UnzipCallbackRecord callbacks{};
  callbacks.print = Print;
  callbacks.replace = Replace;
  callbacks.password = with_password_callback ? Password : nullptr;
  callbacks.listing = Listing;
  callbacks.service = Service;
  g_log = &log;
  int32_t result = Wiz_SingleEntryUnzip(static_cast<int32_t>(include.size()), &include_list,
                                        static_cast<int32_t>(exclude.size()), &exclude_list,
                                        &options, &callbacks);
  g_log = nullptr;
  return result;
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(root)) return files;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // The generic form puts '/' in the keys on Windows too, so one expected map serves all
    // platforms.
    std::string relative = Utf8(it->path().lexically_relative(root).generic_u8string());
    // Links are asked about first: is_directory follows them, and a link to a folder would pass
    // for a folder.
    if (it->is_symlink())
      files[relative] = "<link>" + Utf8(std::filesystem::read_symlink(*it));
    else if (it->is_directory())
      files[relative] = "<dir>";
    else
      files[relative] = Content(ReadFile(it->path()));
  }
  return files;
}

// 64 bytes come back as they are, 65 as a size and hash. The standard promises equal hashes only
// within one run, so compare both sides there and never store the result.
std::string Content(const std::string& data) {
  if (data.size() <= 64) return data;
  return "<" + std::to_string(data.size()) + " bytes #" +
         std::to_string(std::hash<std::string>{}(data)) + ">";
}

void WriteFile(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << data;
}

namespace {

// One folder a process, gone when it ends: test programs of several
// builds may run at once.
class ProcessScratch {
 public:
  ProcessScratch()
      : root_(std::filesystem::temp_directory_path() /
              ("unzip-engine-tests-" + std::to_string(getpid()))) {}
  ~ProcessScratch() {
    // The error_code overload reports failure without throwing, which from a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace

std::filesystem::path ScratchFolder(const std::string& name) {
  static const ProcessScratch scratch;
  // Null outside a running test, so call this only from within one.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
  // Parameterized tests have '/' in their names, which would otherwise nest folders: Suite/0
  // becomes Suite_0.
  for (char& c : unique)
    if (c == '/') c = '_';
  std::filesystem::path folder = scratch.root() / unique;
  // Asking twice for the same name in one test empties the first folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace unzip::testing
