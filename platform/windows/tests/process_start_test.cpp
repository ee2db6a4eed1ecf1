/*
 * Starts a real stub program through StartMaximized and compares what the stub saw with what was
 * asked for. The stub is copied into a scratch folder under the name to start and leaves a
 * ".started" file beside itself, which the test polls for and reads as key=value fields. A
 * separate test checks the failure number for a program that does not exist.
 */
#include "platform/process_start.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/failure.h"
#include "platform/windows/tests/scratch_folder.h"

namespace platform {
namespace {

using testing::ScratchFolder;
using testing::TestExecutableFolder;

std::wstring Stub() { return TestExecutableFolder() + L"\\Tarvo_Nimbal.exe"; }

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::map<std::string, std::string> ReadRecord(const std::wstring& record) {
  std::map<std::string, std::string> fields;
  // A file that is not there yet only leaves the stream in a failed state, so the result is an
  // empty map and the caller can try again.
  std::ifstream in{std::filesystem::path(record)};
  for (std::string line; std::getline(in, line);) {
    // Split at the first '=' only, so a value that holds one stays whole: "command_line=a=b" gives
    // the key "command_line" and the value "a=b".
    const size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The stub's record of its start, once it is complete (up to 30 s).
std::map<std::string, std::string> WaitForRecord(const std::wstring& stub_path) {
  std::map<std::string, std::string> fields;
  for (int tries = 0; tries < 300; ++tries) {
    fields = ReadRecord(stub_path + L".started");
    // The stub writes this field last, so its presence means the others are there too.
    if (fields.count("current_directory") != 0) break;
    Sleep(100);
  }
  return fields;
}

std::string Utf8(const std::wstring& text) {
  // A length of -1 makes the size include the terminating zero: "abc" gives 4 bytes, and dropping
  // the last one leaves 3.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

TEST(ProcessStartTest, StartsTheNamedProgramMaximisedEvenBehindAFolderWithSpaces) {
  ScratchFolder folder;
  folder.AddFolder(L"my app");
  const std::wstring target = folder / L"my app\\Tarvo_Nimbal.exe";
  // Parsed as a command line, the path would start "my.exe" with "app\..."
  // as its argument instead.
  const std::wstring decoy = folder / L"my.exe";
  ASSERT_TRUE(CopyFileW(Stub().c_str(), target.c_str(), FALSE));
  // The decoy is a working stub as well, so starting it by mistake would leave a record of its
  // own.
  ASSERT_TRUE(CopyFileW(Stub().c_str(), decoy.c_str(), FALSE));

  StartMaximized(target);

  std::map<std::string, std::string> record = WaitForRecord(target);
  ASSERT_FALSE(record.empty()) << "the program did not start";
  EXPECT_EQ(record["uses_show_window"], "1");
  EXPECT_EQ(record["show_window"], std::to_string(SW_SHOWMAXIMIZED));
  std::string quoted_target = Utf8(target);  // the command line: no arguments
  quoted_target.insert(quoted_target.begin(), '"');
  quoted_target.push_back('"');
  EXPECT_EQ(record["command_line"], quoted_target);
  EXPECT_FALSE(Exists(decoy + L".started"));
}

TEST(ProcessStartTest, AMissingProgramIsAFailure) {
  ScratchFolder folder;
  try {
    StartMaximized(folder / L"Tarvo_Nimbal.exe");
    FAIL() << "no failure for a missing program";
  } catch (const nimbal::Failure& failure) {
    EXPECT_EQ(failure.Number(), nimbal::kFileNotFoundFailure);
  }
}

}  // namespace
}  // namespace platform
