/*
 * Drives a Session against a scripted console and compares what it wrote, asked and returned. A
 * session test fills in a FakeConsole, builds the Session on it and calls in as the library would,
 * either through the On... methods or through the records from Callbacks and TotalsCallbacks. The
 * Session keeps using the same console, so a test may change it between two calls. Order matters
 * for progress: the totals record has to see the listing first, because later percentages are
 * measured against the sizes it added up. The last test covers FormatBytes without a session.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace nimbal_unzip {
namespace {

// A terminal (or not) with scripted answers; records what was written.
class FakeConsole final : public Console {
 public:
  // Both texts pile up in one string each, so a test compares the full text in order but cannot
  // tell how many calls produced it.
  void Write(std::wstring_view text) override { out += text; }
  void WriteError(std::wstring_view text) override { err += text; }
  // One element per call, unlike `out`, so a test can look at the last line and the one before it.
  // An empty element means that the line was taken away.
  void ShowProgress(std::wstring_view line) override { progress.emplace_back(line); }
  bool OutputIsTerminal() const override { return terminal; }
  bool InputIsTerminal() const override { return terminal; }
  // The question is recorded before the queue is looked at, so it shows up in `prompts` even when
  // no answer is left. An exhausted queue is the end of input (nullopt), which differs from an
  // empty answer (L"").
  std::optional<std::wstring> ReadLine(std::wstring_view prompt, bool is_masked) override {
    prompts.emplace_back(prompt);
    masked.push_back(is_masked);
    if (answers.empty()) return std::nullopt;
    std::wstring answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool Interrupted() const override { return interrupted; }

  // Answers for output and input alike, so a test cannot have one redirected and the other not.
  bool terminal = false;
  bool interrupted = false;
  std::deque<std::wstring> answers;
  std::wstring out, err;
  std::vector<std::wstring> progress, prompts;
  std::vector<bool> masked;
};

// Sets just the fields that these tests vary; the rest keep their defaults. For the password,
// nullopt means no file was given, while an empty string is a file without a password in it.
SessionSettings Settings(bool ask, bool progress, std::optional<std::string> password) {
  SessionSettings settings;
  settings.ask_before_replacing = ask;
  settings.show_progress = progress;
  settings.file_password = std::move(password);
  return settings;
}

// Filled with 'x' so that a test can tell written bytes from untouched ones. There is no zero byte
// at first, so reading it as a C string is valid only after OnPassword returned 0. The size a test
// passes must not exceed this array.
struct Buffer {
  char bytes[UNZIP_SHORT_BUFFER_SIZE];
  Buffer() { std::fill(std::begin(bytes), std::end(bytes), 'x'); }
};

TEST(SessionPassword, FilePasswordIsGivenOncePerEntry) {
  FakeConsole console;
  Session session(console, Settings(false, false, "s3cret"));
  Buffer buffer;
  // 0 means the password was given, 1 that it was declined. The size counts the closing zero, so
  // with 32 the last byte that may be written is bytes[31].
  ASSERT_EQ(session.OnPassword(buffer.bytes, 32, "a.txt"), 0);
  EXPECT_STREQ(buffer.bytes, "s3cret");
  EXPECT_EQ(buffer.bytes[31], '\0');  // the rest of the buffer is cleared
  EXPECT_EQ(buffer.bytes[32], 'x');   // and nothing beyond it is touched
  // Asked again for the same entry: the password was wrong.
  EXPECT_EQ(session.OnPassword(buffer.bytes, 32, "a.txt"), 1);
  // Another entry may well use it.
  EXPECT_EQ(session.OnPassword(buffer.bytes, 32, "b.txt"), 0);
  // The second request for a.txt was declined without falling back to a question; this console is
  // no terminal.
  EXPECT_TRUE(console.prompts.empty());
  EXPECT_EQ(console.out.find(L"s3cret"), std::wstring::npos);
}

TEST(SessionPassword, DeclinesWhatCannotBeGiven) {
  struct Case {
    const char* label;
    bool terminal;
    std::optional<std::string> file;
    std::deque<std::wstring> answers;
    int32_t size;
  };
  // "12345678" has 8 bytes and needs a ninth for its zero, so with size 8 it is declined rather
  // than cut short. With size 0 not even the zero would fit.
  const Case cases[] = {
      {"no terminal, no file", false, std::nullopt, {}, 32},
      {"end of input", true, std::nullopt, {}, 32},
      {"empty answer", true, std::nullopt, {L""}, 32},
      {"spaces only", true, std::nullopt, {L"   "}, 32},
      {"empty file", false, std::string(), {}, 32},
      {"does not fit with its zero", false, std::string("12345678"), {}, 8},
      {"no room at all", false, std::string("a"), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeConsole console;
    console.terminal = c.terminal;
    console.answers = c.answers;
    Session session(console, Settings(false, false, c.file));
    Buffer buffer;
    EXPECT_EQ(session.OnPassword(buffer.bytes, c.size, "a.txt"), 1);
    // A declined request leaves the start of the buffer as it was, so half a password is never
    // left there.
    EXPECT_EQ(buffer.bytes[0], 'x');
  }
}

TEST(SessionPassword, TypedPasswordIsMaskedAndKeepsItsSpaces) {
  FakeConsole console;
  console.terminal = true;
  // The outer spaces are part of the password and must survive, although an answer made of spaces
  // alone is declined in the test above.
  console.answers = {L" pass word "};
  Session session(console, {});
  Buffer buffer;
  ASSERT_EQ(session.OnPassword(buffer.bytes, 64, "dir/a.txt"), 0);
  EXPECT_STREQ(buffer.bytes, " pass word ");
  // Has to be an ASSERT: without a recorded question, the two index accesses below would read past
  // the end of empty vectors.
  ASSERT_EQ(console.masked.size(), 1u);
  EXPECT_TRUE(console.masked[0]);
  // The prompt names the entry with its folder, so that the user knows which password is wanted.
  EXPECT_NE(console.prompts[0].find(L"dir/a.txt"), std::wstring::npos);
}

TEST(SessionReplace, AnswersFromTheTerminal) {
  struct Case {
    bool ask;
    bool terminal;
    std::deque<std::wstring> answers;
    int32_t expected;
  };
  // The letters count in either case ("N" skips). In the fifth row "?" and the empty answer are
  // not understood, so the question comes three times before "oui" settles it. Wherever no answer
  // can be had, the result is to skip, which leaves the existing file alone.
  const Case cases[] = {
      {true, true, {L"o"}, UNZIP_REPLACE_OVERWRITE},
      {true, true, {L"N"}, UNZIP_REPLACE_SKIP},
      {true, true, {L"t"}, UNZIP_REPLACE_OVERWRITE_ALL},
      {true, true, {L"c"}, UNZIP_REPLACE_SKIP_ALL},
      {true, true, {L"?", L"", L"oui"}, UNZIP_REPLACE_OVERWRITE},  // asked until understood
      {true, true, {}, UNZIP_REPLACE_SKIP},                        // end of input
      {true, false, {L"o"}, UNZIP_REPLACE_SKIP},                   // nobody to ask
      {false, true, {L"o"}, UNZIP_REPLACE_SKIP},                   // not --ask
  };
  for (const Case& c : cases) {
    FakeConsole console;
    console.terminal = c.terminal;
    console.answers = c.answers;
    Session session(console, Settings(c.ask, false, std::nullopt));
    // The count printed on failure comes from the table's own copy, so it shows the answers
    // scripted, not those left over.
    EXPECT_EQ(session.OnReplace("f.txt"), c.expected)
        << "ask " << c.ask << " terminal " << c.terminal << " answers " << c.answers.size();
  }
}

TEST(SessionPrint, ReadsUpToTheLengthOrTheZeroByte) {
  FakeConsole console;
  Session session(console, {});
  // The length wins here ("abc"); in the next call the zero byte does, giving "gh" although the
  // length is 5. Length 0 and a null text add nothing, hence "abcgh".
  session.OnPrint("abcdef", 3);
  session.OnPrint("gh\0ij", 5);
  session.OnPrint("zz", 0);
  session.OnPrint(nullptr, 4);
  EXPECT_EQ(console.out, L"abcgh");
}

TEST(SessionProgress, CountsAnnouncedFilesAgainstTheListedTotal) {
  FakeConsole console;
  console.terminal = true;
  Session session(console, Settings(false, true, std::nullopt));
  UnzipCallbackRecord totals = session.TotalsCallbacks();
  // The counting pass has no print callback, so the library's messages do not appear twice.
  EXPECT_EQ(totals.print, nullptr);
  char dir[] = "d/", a[] = "d/a", b[] = "b", method[] = "Stored";
  // The folder entry "d/" is not counted as a file: the lines below say "sur 2" after three
  // listing calls. The sizes add up to 2048 + 1024 = 3072 bytes, shown as 3,0 ko.
  totals.listing(0, 0, 0, 1, 1, 2020, 0, 0, 0, dir, method, 0, 0);
  totals.listing(2048, 10, 99, 1, 1, 2020, 0, 0, 0, a, method, 0, 0);
  totals.listing(1024, 10, 99, 1, 1, 2020, 0, 0, 0, b, method, 0, 0);
  EXPECT_EQ(console.out, L"");  // nothing printed while counting

  UnzipCallbackRecord callbacks = session.Callbacks();
  EXPECT_EQ(callbacks.service(a, 2048), 0);
  EXPECT_EQ(console.progress.back(), L"Fichier 1 sur 2, 0 octets sur 3,0 ko (0 %)");
  // The library's count moves inside a file, between announcements.
  session.Tick(1024);
  // 1024 of 3072 bytes is 33.3 %, rounded down to 33.
  EXPECT_EQ(console.progress.back(), L"Fichier 1 sur 2, 1,0 ko sur 3,0 ko (33 %)");
  // Announcing b closes a at its full size: the count goes from 1024 to 2048, and 2048 of 3072
  // gives 66 %.
  EXPECT_EQ(callbacks.service(b, 1024), 0);
  EXPECT_EQ(console.progress.back(), L"Fichier 2 sur 2, 2,0 ko sur 3,0 ko (66 %)");
  // Never beyond the total, whatever the library counted.
  session.Tick(9999);
  EXPECT_EQ(console.progress.back(), L"Fichier 2 sur 2, 3,0 ko sur 3,0 ko (100 %)");
  // A message takes the line away and puts it back after its line end.
  char message[] = "note\r\n";
  // The length 6 is "note" plus the two bytes of the line end.
  callbacks.print(message, 6);
  EXPECT_EQ(console.out, L"note\r\n");
  ASSERT_GE(console.progress.size(), 2u);
  // The last element is the line drawn again, so the removal is the one before it.
  EXPECT_EQ(console.progress[console.progress.size() - 2], L"");
  session.Finish();
  EXPECT_EQ(console.progress.back(), L"");
}

TEST(SessionProgress, CtrlCAbortsAtTheNextFile) {
  FakeConsole console;
  Session session(console, {});
  EXPECT_EQ(session.OnService("a", 1), 0);
  // Set after the Session was built: the state is looked up again at each announcement. The
  // non-zero result is what asks the library to stop.
  console.interrupted = true;
  EXPECT_NE(session.OnService("b", 1), 0);
}

TEST(SessionFailure, FailureLinesGoToStandardError) {
  FakeConsole console;
  Session session(console, Settings(false, true, std::nullopt));
  UnzipCallbackRecord callbacks = session.Callbacks();
  char entry[] = "a";
  // Announcing an entry first gives the session some progress to clear; the last check also needs
  // at least one recorded call.
  callbacks.service(entry, 1);
  char line[] = "Disque plein : d/a\r\n";
  // The callback gets only the text and its length, so it finds the session without being handed
  // it. The -1 leaves out the closing zero.
  FailureLinesCallback()(line, static_cast<int32_t>(sizeof line - 1));
  EXPECT_EQ(console.err, L"Disque plein : d/a\r\n");
  EXPECT_EQ(console.out, L"");
  EXPECT_EQ(console.progress.back(), L"");  // the line went away first
}

TEST(SessionListing, PrintsAHeaderAndALinePerEntry) {
  FakeConsole console;
  Session session(console, {});
  UnzipCallbackRecord callbacks = session.Callbacks();
  char name[] = "dir/a.txt", secret[] = "s.bin", method[] = "Deflated";
  // After the sizes and the ratio come month, day and year, then hour and minute: 3, 5, 2023, 9, 7
  // is printed as 2023-03-05 09:07. The CRC is padded to eight hex digits.
  callbacks.listing(1234, 567, 54, 3, 5, 2023, 9, 7, 0, name, method, 0x0badcafe, 0);
  // The final 1 marks the entry as encrypted, which puts the star before its name and adds the
  // legend at the end.
  callbacks.listing(10, 30, 0, 12, 31, 1999, 23, 59, 0, secret, method, 1, 1);
  // The legend follows the last entry, so the full text can be compared only after Finish.
  session.Finish();
  const std::wstring expected =
      L"  Taille   Compr.  Taux  Date       Heure  Méthode   CRC-32    Nom\n"
      L"    1234      567   54%  2023-03-05 09:07  Deflate   0badcafe  dir/a.txt\n"
      L"      10       30    0%  1999-12-31 23:59  Deflate   00000001  *s.bin\n"
      L"* : entrée chiffrée (un mot de passe est nécessaire)\n";
  EXPECT_EQ(console.out, expected);
}

TEST(SessionListing, EachArchiveHasItsHeaderAndNamesOnlyIsBare) {
  FakeConsole console;
  Session session(console, {});
  UnzipCallbackRecord callbacks = session.Callbacks();
  char name[] = "a.txt", method[] = "Stored", first[] = "Archive : 1.zip\r\n",
       second[] = "Archive : 2.zip\r\n";
  // A line printed between two listings makes the header come again, so each archive gets its own.
  callbacks.print(first, static_cast<int32_t>(sizeof first - 1));
  callbacks.listing(1, 1, 0, 1, 1, 2020, 0, 0, 0, name, method, 0, 0);
  callbacks.print(second, static_cast<int32_t>(sizeof second - 1));
  callbacks.listing(1, 1, 0, 1, 1, 2020, 0, 0, 0, name, method, 0, 0);
  session.Finish();
  // Taken from the function itself: this test checks where the header appears, the one above how
  // it reads.
  const std::wstring header = ListingHeader();
  const std::wstring line =
      L"       1        1    0%  2020-01-01 00:00  Stocké    00000000  a.txt\n";
  EXPECT_EQ(console.out,
            L"Archive : 1.zip\r\n" + header + line + L"Archive : 2.zip\r\n" + header + line);

  FakeConsole bare;
  SessionSettings settings;
  settings.names_only = true;
  Session names(bare, settings);
  UnzipCallbackRecord names_callbacks = names.Callbacks();
  // The entry is marked as encrypted on purpose: even so, neither star nor legend may get into a
  // bare list of names.
  names_callbacks.listing(1, 1, 0, 1, 1, 2020, 0, 0, 0, name, method, 0, 1);
  names.Finish();
  EXPECT_EQ(bare.out, L"a.txt\n");  // no header, no legend
}

TEST(FormatBytes, RoundsDownToOneDecimal) {
  EXPECT_EQ(FormatBytes(0), L"0 octets");
  EXPECT_EQ(FormatBytes(1023), L"1023 octets");
  EXPECT_EQ(FormatBytes(1536), L"1,5 ko");
  // 1048575 bytes are 1023.999 ko; rounding to nearest would print 1024,0 ko, a value that belongs
  // to the next unit.
  EXPECT_EQ(FormatBytes(1024 * 1024 - 1), L"1023,9 ko");
  EXPECT_EQ(FormatBytes(5ull * 1024 * 1024 * 1024), L"5,0 Go");
}

}  // namespace
}  // namespace nimbal_unzip
