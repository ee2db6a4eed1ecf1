// The in-memory environment under each rule set: what one name reaches,
// what cannot be made, and the seam's contract kept (no overwrite on
// create, renames replacing files only, folders removed only when empty).
#include "environment/memory_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace unzip {
namespace {

using Tree = std::map<std::string, std::string>;

// A failed ASSERT leaves this helper but not the calling test, which goes on without the file.
void Put(FileSystem& fs, const std::string& path, const std::string& data) {
  auto file = fs.CreateNew(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE((*file)->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()).ok());
  ASSERT_TRUE((*file)->Close().ok());
}

TEST(MemoryFileSystem, WhatANameReachesUnderEachRuleSet) {
  struct Case {
    const char* created;
    const char* asked;
    bool posix_reaches;
    bool windows_reaches;
  };
  // Windows rules ignore case and trailing dots and spaces, and accept the short alias. "PROGRA~2"
  // reaches nothing because the folder holds a single name of that kind, whose counter is 1.
  const Case cases[] = {
      {"d/Readme.txt", "d/README.TXT", false, true},
      {"d/Readme.txt", "D/readme.txt", false, true},
      {"d/name", "d/name. .", false, true},
      {"d/.nimbal-unzip.journal", "d/NIMBAL~1.JOU", false, true},
      {"d/Program Files", "d/progra~1", false, true},
      {"d/Program Files", "d/PROGRA~2", false, false},
      {"d/a\\b", "d/a\\b", true, false},  // '\' separates: "a" is no folder
  };
  for (const Case& c : cases) {
    for (const HostRules* rules : {&kPosixRules, &kWindowsRules}) {
      // A fresh file system for each case keeps short-name counters from carrying over.
      MemoryFileSystem fs(*rules);
      ASSERT_TRUE(fs.MakeFolder("d").ok());
      // Here the name means file "b" in folder "d/a", which does not exist, so creation must fail
      // and there is nothing to look up.
      if (rules->windows_names && std::string(c.created).find('\\') != std::string::npos) {
        EXPECT_FALSE(fs.CreateNew(c.created).ok()) << c.created;
        continue;
      }
      Put(fs, c.created, "x");
      auto info = fs.Stat(c.asked);
      // Stat succeeds for a missing name as well; the kind tells whether a file was reached.
      ASSERT_TRUE(info.ok());
      bool reaches = rules->windows_names ? c.windows_reaches : c.posix_reaches;
      EXPECT_EQ(info->kind == FileKind::kFile, reaches)
          << c.created << " as " << c.asked << (rules->windows_names ? " (Windows)" : " (POSIX)");
    }
  }
}

TEST(MemoryFileSystem, WindowsRulesRefuseDevicesAndKeepNamesAsAProgramSeesThem) {
  MemoryFileSystem windows(kWindowsRules);
  MemoryFileSystem posix(kPosixRules);
  for (FileSystem* fs : {static_cast<FileSystem*>(&windows), static_cast<FileSystem*>(&posix)}) {
    ASSERT_TRUE(fs->MakeFolder("d").ok());
    Put(*fs, "d/dotted.", "1");
    // Both long names shorten to "LONGNA", so the second must take counter 2.
    Put(*fs, "d/LongName1.txt", "2");
    Put(*fs, "d/LongName2.txt", "3");
  }
  // A device name is reserved in any case and with any extension, even with a space before the
  // dot. The colon would name a stream of file "a". Under POSIX rules all five are ordinary names.
  for (const char* device : {"d/CON", "d/aux.txt", "d/Com1.log", "d/nul .txt", "d/a:stream"}) {
    EXPECT_FALSE(windows.CreateNew(device).ok()) << device;
    EXPECT_TRUE(posix.CreateNew(device).ok()) << device;
  }
  // The trailing dot of "dotted." is dropped under Windows rules, while the POSIX snapshot below
  // keeps it.
  EXPECT_EQ(windows.Snapshot("d"),
            (Tree{{"dotted", "1"}, {"LongName1.txt", "2"}, {"LongName2.txt", "3"}}));
  EXPECT_EQ(windows.ShortNameOf("d/LongName1.txt"), "LONGNA~1.TXT");
  EXPECT_EQ(windows.ShortNameOf("d/LongName2.txt"), "LONGNA~2.TXT");
  EXPECT_EQ(posix.Snapshot("d").count("dotted."), 1u);
  EXPECT_EQ(posix.ShortNameOf("d/LongName1.txt"), "");
}

TEST(MemoryFileSystem, KeepsTheContractOfTheSeam) {
  MemoryFileSystem fs(kWindowsRules);
  ASSERT_TRUE(fs.MakeFolder("d").ok());
  ASSERT_TRUE(fs.MakeFolder("d/sub").ok());
  Put(fs, "d/sub/a.txt", "old");
  Put(fs, "d/new.tmp", "new");

  EXPECT_EQ(fs.CreateNew("d/SUB/A.TXT").error().kind, ErrorKind::kWrite);  // exists already
  EXPECT_FALSE(fs.CreateNew("d/missing/a.txt").ok());
  EXPECT_FALSE(fs.RemoveFolder("d/sub").ok());  // not empty
  // A rename may replace a file but not a folder, and a folder cannot move inside itself.
  EXPECT_FALSE(fs.Rename("d/new.tmp", "d/sub").ok());
  EXPECT_FALSE(fs.Rename("d/sub", "d/sub/inner").ok());
  EXPECT_EQ(fs.MakeSymlink("a.txt", "d/link").error().kind, ErrorKind::kUnsupported);

  // The target exists, so this rename must replace its content: "old" becomes "new".
  ASSERT_TRUE(fs.Rename("d/new.tmp", "d/sub/a.txt").ok());
  auto text = fs.ReadSmallFile("d/sub/a.txt");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "new");
  ASSERT_TRUE(fs.RemoveFile("d/sub/a.txt").ok());
  ASSERT_TRUE(fs.RemoveFolder("d/sub").ok());
  // An empty listing also shows that the rename left no "new.tmp" behind.
  auto names = fs.List("d");
  ASSERT_TRUE(names.ok());
  EXPECT_TRUE(names->empty());
}

}  // namespace
}  // namespace unzip
