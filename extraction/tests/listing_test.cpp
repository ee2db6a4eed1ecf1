/*
 * Checks the file listing that UZReceiveDLLMessage builds in RunState, and RemplaceChaine, which
 * overwrites part of a text without changing its length. Each listing line has 80 fixed columns
 * followed by CR LF, so a line starts at a multiple of 82 characters. The listing tests feed
 * entries through Receive, then cut lines and columns out of the text. ListingLineCount decides
 * whether the header is written first, so its starting value matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "extraction/lib_zip.h"
#include "fresh_run_state.h"

namespace nimbal {
namespace {

TEST(RemplaceChaine, OverwritesWithinTheTextOnly) {
  struct Case {
    std::wstring text, piece;
    int32_t position, width;
    std::wstring result;
  };
  // Positions count from 1. In the first case position 3 replaces "CD" by "XY", and the unused
  // width leaves "EF" alone. No result is longer than its text.
  const Case cases[] =
      {
          {L"ABCDEF", L"XY", 3, 5, L"ABXYEF"},   // the piece is shorter than the width
          {L"ABC", L"XYZ", 3, 5, L"ABX"},        // the text's end cuts the piece
          {L"ABC", L"X", 4, 1, L"ABC"},          // a position beyond the end changes nothing
          {L"ABCDEF", L"XYZ", 2, 2, L"AXYDEF"},  // the width cuts the piece
          {L"ABC", L"XYZ", 1, 3, L"XYZ"},
          {L"ABC", L"X", 0, 1, L"ABC"},  // failing overwrites leave the copy as it was
          {L"ABC", L"X", 1, -1, L"ABC"},
          {L"ABC", L"X", 1, 0, L"ABC"},
          {L"", L"X", 1, 1, L""},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(RemplaceChaine(c.text, c.piece, c.position, c.width), c.result)
        << "'" << std::string(c.text.begin(), c.text.end()) << "' at " << c.position;
  }
}

// The fields keep 32 bits so that a case can fill the upper half of a date slot.
struct Entry {
  uint32_t size, month, day, year, hour, minute;
  const char* name;
};

void Receive(const Entry& e) {
  char method[] = "Deflate";
  // The one size serves for both size arguments. The name needs a cast because the callback takes
  // a writable pointer.
  UZReceiveDLLMessage(e.size, e.size, 0, e.month, e.day, e.year, e.hour, e.minute, 0,
                      const_cast<char*>(e.name), method, 0, 0);
}

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetRunState(); }

  // Line `index` (0: the header) of the listing, without its CR LF.
  static std::wstring Line(size_t index) {
    const std::wstring& text = RunState().ListingText;
    // Index 1 starts at character 82, right after the header and its line end.
    return text.substr(index * 82, 80);
  }

  // Columns `first` to `last`, counted from 1.
  static std::wstring Columns(const std::wstring& line, size_t first, size_t last) {
    // Columns 51 to 57, for example, become offset 50 and length 7.
    return line.substr(first - 1, last - first + 1);
  }
};

TEST_F(ListingTest, FirstEntryBringsTheHeaderLineAndEachLaterOneALine) {
  // The line count is still 0, so the first entry must replace this text by the header instead of
  // adding to it.
  RunState().ListingText = L"left over";
  Receive({1234, 3, 5, 2023, 9, 7, "docs/readme.txt"});
  const std::wstring header = std::wstring(L"Filename:") + std::wstring(43, L' ') + L"Size" +
                              std::wstring(5, L' ') + L"Date" + std::wstring(5, L' ') + L"Time" +
                              std::wstring(6, L' ');
  // The name is padded to column 50; size, date and time end at columns 57, 67 and 74, and six
  // blanks complete the 80.
  const std::wstring entry = L"docs/readme.txt" + std::wstring(35, L' ') + L"   1234  03/05/23" +
                             L"   9:07" + std::wstring(6, L' ');
  EXPECT_EQ(RunState().ListingText, header + L"\r\n" + entry + L"\r\n");
  EXPECT_EQ(RunState().ListingLineCount, 1);

  Receive({0, 12, 25, 1999, 14, 59, "b"});
  EXPECT_EQ(RunState().ListingText.size(), 3u * 82);
  EXPECT_EQ(RunState().ListingText.substr(2 * 82 + 80), L"\r\n");
  EXPECT_EQ(RunState().ListingLineCount, 2);
}

TEST_F(ListingTest, FieldsStandInTheirColumns) {
  struct Case {
    Entry entry;
    std::wstring size;  // columns 51-57
    std::wstring date;  // columns 60-67
    std::wstring time;  // columns 70-74
  };
  // Hours are padded with a blank, but months, days and minutes with a zero. Eight digits lose
  // their first in the seven columns, and 0xFFFFFFFF is shown as the signed value -1. In the last
  // case 0x107E7 keeps 0x07E7, which is 2023.
  const Case cases[] = {
      {{1234, 3, 5, 2023, 9, 7, "a"}, L"   1234", L"03/05/23", L" 9:07"},
      {{0, 3, 25, 2023, 14, 5, "a"}, L"      0", L"03/25/23", L"14:05"},
      {{1234567, 12, 31, 2000, 0, 0, "a"}, L"1234567", L"12/31/00", L" 0:00"},
      {{12345678, 1, 1, 1980, 23, 59, "a"}, L"2345678", L"01/01/80", L"23:59"},
      {{0xFFFFFFFFu, 1, 1, 2107, 10, 10, "a"}, L"     -1", L"01/01/07", L"10:10"},
      // Only the low half of a date slot counts.
      {{5, 0x10003, 0x20004, 0x107E7, 0x30009, 0x40001, "a"}, L"      5", L"03/04/23", L" 9:01"},
  };
  for (const Case& c : cases) {
    testing::ResetRunState();
    Receive(c.entry);
    const std::wstring line = Line(1);
    EXPECT_EQ(Columns(line, 51, 57), c.size);
    EXPECT_EQ(Columns(line, 58, 59), L"  ");
    EXPECT_EQ(Columns(line, 60, 67), c.date);
    EXPECT_EQ(Columns(line, 68, 69), L"  ");
    EXPECT_EQ(Columns(line, 70, 74), c.time);
    EXPECT_EQ(Columns(line, 75, 80), L"      ");
  }
}

TEST_F(ListingTest, NameTakesTheFirstFiftyCharacters) {
  // Sixty characters: the last ten must be dropped and not push the size out of column 51.
  const std::string long_name = std::string(50, 'n') + "0123456789";
  Receive({1, 1, 1, 2000, 1, 1, long_name.c_str()});
  EXPECT_EQ(Columns(Line(1), 1, 50), std::wstring(50, L'n'));
  EXPECT_EQ(Columns(Line(1), 51, 57), L"      1");
}

TEST_F(ListingTest, LineCountStopsAt32767) {
  RunState().ListingLineCount = 32767;
  Receive({1, 1, 1, 2000, 1, 1, "a"});
  EXPECT_EQ(RunState().ListingLineCount, 32767);
  // The entry's own line is still added when the count can no longer grow.
  EXPECT_EQ(RunState().ListingText.size(), 82u);  // no header: one was due only at 0
}

}  // namespace
}  // namespace nimbal
