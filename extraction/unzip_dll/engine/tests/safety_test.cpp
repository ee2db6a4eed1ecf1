// Hostile archives: names, duplicates, links. Refused before anything is
// written, with the entry named.
#include "engine/entry_name_safety.h"
#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The direct test of the rules checks both columns on every platform; the test through the library
// checks the one for the platform it runs on.
struct NameCase {
  const char* name;
  bool posix_ok;
  bool windows_ok;
};

// SafeEntryPath is given its rule set as an argument, so the Windows rules are tested on POSIX
// too, and the other way round. No file is touched.
TEST(EntryNameSafety, RefusesDangerousNamesUnderEachRuleSet) {
  const NameCase cases[] = {
      {"a/b/c.txt", true, true},
      {"./a//b", true, true},
      {"dir\\file.txt", true, true},
      {"..file", true, true},
      {"/etc/passwd", false, false},
      {"\\windows\\x", false, false},
      {"\\\\server\\share\\x", false, false},
      {"//server/share/x", false, false},
      {"C:/x", false, false},
      {"c:x", false, false},
      {"../up", false, false},
      {"a/../../up", false, false},
      {"a\\..\\..\\up", false, false},
      {"a/..", false, false},
      {"tab\there", false, false},
      {"bell\x07", false, false},
      {"del\x7f", false, false},
      {"", false, false},
      {"/", false, false},
      {"./", false, false},
      {"file.txt:stream", true, false},
      {"CON", true, false},
      {"dir/nul.txt", true, false},
      {"Com3.log", true, false},
      {"lpt9", true, false},
      {"aux .txt", true, false},
      {"com0", true, true},
      {"console", true, true},
      {"trailing.", true, false},
      {"trailing ", true, false},
      {"dir./x", true, false},
      {"what?.txt", true, false},
  };
  for (const NameCase& c : cases) {
    Result<std::vector<std::string>> posix = SafeEntryPath(c.name, NameRules{false});
    Result<std::vector<std::string>> windows = SafeEntryPath(c.name, NameRules{true});
    EXPECT_EQ(posix.ok(), c.posix_ok) << '"' << c.name << "\" under POSIX rules";
    EXPECT_EQ(windows.ok(), c.windows_ok) << '"' << c.name << "\" under Windows rules";
    // No row is refused under POSIX and accepted under Windows, so looking at the Windows error
    // covers each refused name in the table.
    if (!windows.ok()) {
      EXPECT_EQ(windows.error().kind, ErrorKind::kUnsafeEntry);
      EXPECT_NE(windows.error().message.find("refusée"), std::string::npos);
    }
  }
  // The length is given because a view made from the bare literal would stop at the zero byte and
  // see the good name "a".
  EXPECT_FALSE(SafeEntryPath(std::string_view("a\0b", 3), NameRules{}).ok());
  // The "." and the empty part between the two slashes are dropped, the backslash splits b from c,
  // and the closing slash adds no component.
  EXPECT_EQ(SafeEntryPath("./a//b\\c/", NameRules{}).value(),
            (std::vector<std::string>{"a", "b", "c"}));
}

// A target counts from the folder that holds the link. For d/l that is depth 1: "../file" goes to
// 0 and stays inside, "../../x" goes to -1 and does not. For d/e/l the start is depth 2, so
// "../../x/y" just reaches the root and is still fine.
TEST(EntryNameSafety, LinkTargetsMustStayInside) {
  struct Case {
    std::vector<std::string> link;
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {{"l"}, "file", true},
      {{"d", "l"}, "../file", true},
      {{"d", "e", "l"}, "../../x/y", true},
      {{"l"}, "../x", false},
      {{"d", "l"}, "../../x", false},
      {{"l"}, "/etc/passwd", false},
      {{"l"}, "C:\\x", false},
      {{"l"}, "a/../../x", false},
      {{"d", "l"}, "x/../y", false},  // unless known to be no link, x could be one
      {{"l"}, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkTargetStaysInside(c.link, c.target), c.inside) << c.target;

  // With what is a link known: a climb back through a folder is fine,
  // through a link it is not.
  auto is_link = [](const std::string& path) { return path == "d/link"; };
  // From d the path goes to d/x, d/x/y, back to d/x and d, then to d/z; neither folder it climbs
  // out of is a link.
  EXPECT_TRUE(LinkTargetStaysInside({"d", "l"}, "x/y/../../z", is_link));
  // Up to the root, down to d/x, and up again to the root: the depth goes 1, 0, 1, 2, 1, 0 and
  // never below 0.
  EXPECT_TRUE(LinkTargetStaysInside({"d", "l"}, "../d/x/../../top", is_link));
  // Read as text this is d/z, but on disk ".." after d/link starts from wherever that link leads.
  EXPECT_FALSE(LinkTargetStaysInside({"d", "l"}, "link/../z", is_link));
  // No link is involved here: the third ".." climbs above the root, from depth 0.
  EXPECT_FALSE(LinkTargetStaysInside({"d", "l"}, "x/../../..", is_link));
}

// Each archive puts an ordinary entry before the bad one, so an engine that checked names while
// writing would leave first.txt behind.
TEST_F(EngineTest, HostileNamesRefuseTheWholeArchive) {
  const NameCase cases[] = {
      {"/abs.txt", false, false},       {"../up.txt", false, false},
      {"a/../../up.txt", false, false}, {"a\\..\\..\\up.txt", false, false},
      {"C:/drive.txt", false, false},   {"\\\\srv\\share\\u.txt", false, false},
      {"ctl\x01.txt", false, false},    {"stream.txt:ads", true, false},
      {"dir/AUX.txt", true, false},     {"ends-with-dot.", true, false},
  };
  int round = 0;
  for (const NameCase& c : cases) {
    bool ok = NIMBAL_WINDOWS ? c.windows_ok : c.posix_ok;
    std::filesystem::path root = work_ / ("r" + std::to_string(round++));
    // The destination lies two levels below root so that a file escaping by one "..", as
    // "../up.txt" would, lands in p and shows up in the snapshot of root.
    std::filesystem::path dest = root / "p" / "dest";
    WriteFile(dest / "keep.txt", "old");
    UnzipCall call(Archive({File("first.txt", "1"), File(c.name, "evil")}), dest);
    int32_t result = call.Run();
    // On POSIX the colon, the device name and the closing dot are ordinary, and such an archive
    // must extract.
    if (ok) {
      EXPECT_EQ(result, UNZIP_OK) << c.name << ": " << call.log.printed;
      continue;
    }
    EXPECT_EQ(result, UNZIP_ERROR_UNSAFE_ENTRY) << c.name;
    EXPECT_EQ(Snapshot(root),
              (Files{{"p", "<dir>"}, {"p/dest", "<dir>"}, {"p/dest/keep.txt", "old"}}))
        << c.name;
    // One of the names holds a control character, so the log is searched for the form that
    // PrintableName gives.
    EXPECT_NE(call.log.printed.find(PrintableName(c.name)), std::string::npos) << call.log.printed;
    EXPECT_TRUE(call.log.announced.empty()) << "checked before the first byte";
  }
}

// Names the library keeps for itself in a destination: refused before any
// write, with the entry named; an ordinary dot file is still extracted.
TEST_F(EngineTest, OurOwnNamesAreReservedAndNothingElse) {
  // The archives are ready-made zips named after the first field, whose entries start with "./";
  // the message must show the name in that full form.
  struct Case {
    const char* archive;
    const char* entry;  // the reserved one, as the message names it
    bool posix_refused;
    bool windows_refused;
  };
  // The upper-case names and the 8.3 short name are refused only on Windows, where they can reach
  // the same file as the reserved name. The row "dot-files" must stay last: the destination is
  // emptied at the start of each round, and the two checks after the loop read what this row
  // extracted.
  const Case cases[] = {
      {"journal", "./.nimbal-unzip.journal", true, true},
      {"fresh-journal", "./.nimbal-unzip.journal.new", true, true},
      {"journal-upper", "./.NIMBAL-UNZIP.JOURNAL", false, true},
      {"journal-short", "./NIMBAL~1.JOU", false, true},
      {"staged-file", "./bin/.nzu0badcafe-3.tmp", true, true},
      {"staged-backup", "./.nzu0badcafe-0.old", true, true},
      {"staged-tree", "./.nzu0badcafe-0.dir/", true, true},
      {"staged-upper", "./bin/.NZU0BADCAFE-3.TMP", false, true},
      {"dot-files", "", false, false},
  };
  for (const Case& c : cases) {
    bool refused = NIMBAL_WINDOWS ? c.windows_refused : c.posix_refused;
    std::filesystem::remove_all(dest_);
    Install({{"keep.txt", "old"}});
    UnzipCall call(std::filesystem::path(UNZIP_BSDTAR_DIR) / (std::string(c.archive) + ".zip"),
                   dest_);
    int32_t result = call.Run();
    if (!refused) {
      EXPECT_EQ(result, UNZIP_OK) << c.archive << ": " << call.log.printed;
      continue;
    }
    EXPECT_EQ(result, UNZIP_ERROR_UNSAFE_ENTRY) << c.archive << ": " << call.log.printed;
    // Only the ASCII part: Windows prints the accents in its code page.
    EXPECT_NE(call.log.printed.find(std::string("(nom r")), std::string::npos) << c.archive;
    // The closing bracket and colon tie the name to the message, so that the entry shown is the
    // one refused.
    EXPECT_NE(call.log.printed.find(std::string(") : ") + c.entry), std::string::npos)
        << c.archive << ": " << call.log.printed;
    EXPECT_EQ(Snapshot(dest_), (Files{{"keep.txt", "old"}})) << c.archive;
  }
  // In a folder the journal's name is free, unlike the .nzu names, which the rows above refuse in
  // bin too.
  EXPECT_EQ(ReadFile(dest_ / "bin" / ".nimbal-unzip.journal"), "bin/.nimbal-unzip.journal\n");
  EXPECT_EQ(ReadFile(dest_ / ".hidden"), ".hidden\n");
}

// Folders left out: the journal's name inside a folder lands at the root.
TEST_F(EngineTest, AReservedNameIsCheckedWhereTheEntryLands) {
  // The name is harmless as stored and becomes reserved only once "sub/" is dropped, so a check
  // made on the stored name alone would let it through. a.txt must not be written either.
  Install({{"keep.txt", "old"}});
  UnzipCall call(Archive({File("a.txt", "a"), File("sub/.nimbal-unzip.journal", "x")}), dest_);
  call.options.HonorDirectories = 0;
  EXPECT_EQ(call.Run(), UNZIP_ERROR_UNSAFE_ENTRY) << call.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"keep.txt", "old"}}));
}

// "./" names the destination itself, as bsdtar writes it from "."; a "."
// inside a name means what it means on every file system.
TEST_F(EngineTest, DotComponentsNameWhatTheyNameOnDisk) {
  Install({{"keep.txt", "old"}});
  UnzipCall bsdtar(std::filesystem::path(UNZIP_BSDTAR_DIR) / "dot.zip", dest_);
  ASSERT_EQ(bsdtar.Run(), UNZIP_OK) << bsdtar.log.printed;
  EXPECT_EQ(Snapshot(dest_), (Files{{"bin", "<dir>"},
                                    {"bin/app.exe", "bin/app.exe\n"},
                                    {"first.txt", "first.txt\n"},
                                    {"keep.txt", "old"},
                                    {"readme.txt", "readme.txt\n"}}));
  // Three files: app.exe, first.txt and readme.txt. Folders are not counted.
  EXPECT_NE(bsdtar.log.printed.find("3 fichiers extraits"), std::string::npos)
      << bsdtar.log.printed;

  // This runs over the result of the first archive: reading "inner" shows that "./bin/./app.exe"
  // reached the very file that "bin/app.exe" names.
  UnzipCall inner(Archive({Folder("./"), Folder("."), File("./bin/./app.exe", "inner")}), dest_);
  ASSERT_EQ(inner.Run(), UNZIP_OK) << inner.log.printed;
  EXPECT_EQ(ReadFile(dest_ / "bin" / "app.exe"), "inner");

  // A root that carries data or a link is no folder: refused.
  for (ZipItem odd : {File(".", "data"), Symlink("./", "elsewhere")}) {
    UnzipCall call(Archive({File("a.txt", "a"), odd}), dest_);
    EXPECT_EQ(call.Run(), UNZIP_ERROR_UNSAFE_ENTRY) << odd.name << ": " << call.log.printed;
  }
}

// Takes and returns the item by value so that it can wrap an entry right inside the table of
// cases.
ZipItem CentralTwice(ZipItem item) {
  item.central_twice = true;
  return item;
}

// A central record written twice is one entry; two entries of one name are
// refused, even with the same data.
TEST_F(EngineTest, DuplicatesAndFileFolderClashesAreRefused) {
  struct Case {
    std::vector<ZipItem> items;
    bool refused;
    std::size_t files;  // announced and extracted when not refused
  };
  // A file and a folder of one name clash in either order, while a folder listed twice does not. A
  // repeated central record does not excuse a second entry of the same name. Names that differ
  // only in case clash on Windows alone, hence the condition in place of a fixed answer.
  const Case cases[] = {
      {{File("a.txt", "1"), File("a.txt", "2")}, true, 0},
      {{File("a.txt", "1"), File("a.txt", "1")}, true, 0},
      {{File("a.txt", "1"), File("A.txt", "2")}, NIMBAL_WINDOWS != 0, 2},
      {{File("a", "1"), File("a/b", "2")}, true, 0},
      {{File("a/b", "2"), File("a", "1")}, true, 0},
      {{Folder("a/"), Folder("a/"), File("a/b", "1")}, false, 1},
      {{CentralTwice(File("a.txt", "1")), File("b.txt", "2")}, false, 2},
      {{CentralTwice(File("a.txt", "1")), File("a.txt", "1")}, true, 0},
      {{CentralTwice(File("a.txt", "1")), File("A.TXT", "2")}, NIMBAL_WINDOWS != 0, 2},
  };
  int round = 0;
  for (const Case& c : cases) {
    // Each case has its own destination; round goes up in the next statement, so the messages
    // below print round - 1.
    std::filesystem::path dest = work_ / ("d" + std::to_string(round));
    UnzipCall call(Archive(c.items, "dup" + std::to_string(round++) + ".zip"), dest);
    int32_t result = call.Run();
    EXPECT_EQ(result, c.refused ? UNZIP_ERROR_UNSAFE_ENTRY : UNZIP_OK)
        << "case " << round - 1 << ": " << call.log.printed;
    if (c.refused) {
      EXPECT_TRUE(Snapshot(dest).empty()) << "case " << round - 1;
      // Only the stem is searched for, as an accented ending may follow it.
      EXPECT_NE(call.log.printed.find("refus"), std::string::npos) << call.log.printed;
    } else {
      EXPECT_EQ(call.log.announced.size(), c.files) << "case " << round - 1;
      // The singular is used below 2: "1 fichier extrait", but "2 fichiers extraits".
      EXPECT_NE(call.log.printed.find(std::to_string(c.files) +
                                      (c.files < 2 ? " fichier extrait" : " fichiers extraits")),
                std::string::npos)
          << call.log.printed;
    }
  }
}

#if !NIMBAL_WINDOWS
// The snapshot shows links as links, with the target text as the archive stores it, so a copy of
// the file or a rewritten target would fail here.
TEST_F(EngineTest, LinksInsideAreMadeAndLinksOutsideRefused) {
  UnzipCall inside(
      Archive({File("sub/t.txt", "t"), Symlink("sub/l", "t.txt"), Symlink("up", "sub")}), dest_);
  ASSERT_EQ(inside.Run(), UNZIP_OK) << inside.log.printed;
  EXPECT_EQ(
      Snapshot(dest_),
      (Files{{"sub", "<dir>"}, {"sub/t.txt", "t"}, {"sub/l", "<link>t.txt"}, {"up", "<link>sub"}}));

  struct Case {
    std::vector<ZipItem> items;
  };
  // In the last two cases each link taken alone stays inside. l leads to sub, but l/x.txt would be
  // written through it. sub/l leads to the root, so sub/l/../x, which reads like sub/x, would on
  // disk be a file above the root.
  const Case cases[] = {
      {{File("a.txt", "1"), Symlink("evil", "../outside")}},
      {{Symlink("evil", "/etc")}},
      {{Symlink("d/evil", "../../x")}},
      {{Symlink("l", "sub"), File("l/x.txt", "through the link")}},
      {{Folder("sub/"), Symlink("sub/l", ".."), Symlink("m", "sub/l/../x")}},
  };
  int round = 0;
  for (const Case& c : cases) {
    std::filesystem::path dest = work_ / ("links" + std::to_string(round));
    UnzipCall call(Archive(c.items, "l" + std::to_string(round++) + ".zip"), dest);
    EXPECT_EQ(call.Run(), UNZIP_ERROR_UNSAFE_ENTRY) << call.log.printed;
    EXPECT_TRUE(Snapshot(dest).empty()) << "case " << round - 1;
  }
}

// The archive holds no link and its entry name is ordinary, so only a look at the disk can reveal
// the danger. The link must also survive: it is neither replaced by a folder nor removed.
TEST_F(EngineTest, NeverWritesThroughALinkAlreadyInTheDestination) {
  std::filesystem::path outside = work_ / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(dest_);
  std::filesystem::create_directory_symlink(outside, dest_ / "evil");
  UnzipCall call(Archive({File("evil/x.txt", "payload")}), dest_);
  EXPECT_EQ(call.Run(), UNZIP_ERROR_UNSAFE_ENTRY) << call.log.printed;
  EXPECT_TRUE(Snapshot(outside).empty());
  EXPECT_EQ(Snapshot(dest_), (Files{{"evil", "<link>" + outside.string()}}));
}
#endif

// a.txt comes first and could be extracted; that even the destination folder is missing afterwards
// shows that methods are checked before anything is written.
TEST_F(EngineTest, UnsupportedMethodIsNamedAndNothingIsWritten) {
  ZipItem unknown = File("b.txt", "no method has this number");
  unknown.method_id = 77;
  UnzipCall call(Archive({File("a.txt", "1"), unknown}), dest_);
  EXPECT_EQ(call.Run(), UNZIP_ERROR_UNSUPPORTED);
  EXPECT_NE(call.log.printed.find("b.txt"), std::string::npos) << call.log.printed;
  // The ASCII part only: Windows prints the accent in its code page.
  EXPECT_NE(call.log.printed.find("thode 77)"), std::string::npos) << call.log.printed;
  EXPECT_FALSE(std::filesystem::exists(dest_));
}

}  // namespace
}  // namespace unzip::testing
