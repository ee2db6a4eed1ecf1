/*
 * Checks the library's callbacks by calling them directly, then reading the shared RunState and
 * the buffers they write. Tests start from a reset state, and a prompt that was installed is
 * removed afterwards. The password tests go through Ask, which scripts the prompt, fills the
 * buffer with a marker byte and calls UZDLLPass, so that written bytes can be told from untouched
 * ones. Ask leaves the run state alone, so a declined password carries over to the next call in
 * the same test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extraction/lib_zip.h"
#include "fresh_run_state.h"
#include "platform/password_prompt.h"
#include "test_support/unzip32_double/double_control.h"

namespace nimbal {
namespace {

class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetRunState(); }
  // The prompt set by PasswordTest points into the fixture, so it has to go before the fixture is
  // destroyed.
  void TearDown() override { platform::SetPasswordPrompt(nullptr); }
};

TEST_F(CallbackTest, PrintAppendsThePieceUpToCountOrZeroByte) {
  struct Case {
    std::string bytes;  // the buffer handed over, zero byte included where there is one
    int32_t count;
    std::wstring appended;
  };
  // The explicit length 7 keeps the zero byte inside the first string. With count 99 reading must
  // stop at index 3, so "def" is not appended.
  const Case cases[] = {
      {std::string("abc\0def", 7), 99, L"abc"},  // count beyond the text: ends at the zero
      {"abcdef", 3, L"abc"},
      {"abc", 0, L""},
      {"abc", -5, L""},
      {"\r\nnext line", 11, L"\r\nnext line"},  // line ends pass unchanged
  };
  for (const Case& c : cases) {
    testing::ResetRunState();
    // Text already present shows that a piece is appended and does not replace what came before.
    RunState().MessageText = L"before|";
    std::string buffer = c.bytes;
    EXPECT_EQ(UZDLLPrnt(buffer.data(), c.count), 0);
    EXPECT_EQ(RunState().MessageText, L"before|" + c.appended);
    EXPECT_EQ(RunState().LastMessage, RunState().MessageText);
  }
}

TEST_F(CallbackTest, PrintKeepsPiecesInOrderWithNothingBetween) {
  char first[] = "one";
  char second[] = "two\n";
  UZDLLPrnt(first, 3);
  UZDLLPrnt(second, 4);
  EXPECT_EQ(RunState().MessageText, L"onetwo\n");
  EXPECT_EQ(RunState().LastMessage, L"onetwo\n");
}

TEST_F(CallbackTest, PrintTakesAtMostOneLongBuffer) {
  // The piece must be longer than UNZIP_LONG_BUFFER_SIZE, or the cut would not show.
  std::string piece(40000, 'x');
  UZDLLPrnt(piece.data(), 40000);
  EXPECT_EQ(RunState().MessageText, std::wstring(UNZIP_LONG_BUFFER_SIZE, L'x'));
}

TEST_F(CallbackTest, ReplaceAlwaysOverwritesAndServiceCountsTo32767) {
  char name[] = "file.txt";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UZDLLRep(name), UNZIP_REPLACE_OVERWRITE);
  EXPECT_EQ(UZDLLServ(name, 5), 0);
  EXPECT_EQ(UZDLLServ(name, 5), 0);
  EXPECT_EQ(RunState().ExtractedFileCount, 2);
  // One below the limit: the first call reaches 32767 and the second must leave it there instead
  // of overflowing 16 bits.
  RunState().ExtractedFileCount = 32766;
  UZDLLServ(name, 5);
  UZDLLServ(name, 5);
  EXPECT_EQ(RunState().ExtractedFileCount, 32767);
}

// The password callback against a scripted prompt.
class PasswordTest : public CallbackTest {
 protected:
  static constexpr unsigned char kUntouched = DOUBLE_UNTOUCHED_BYTE;

  // Runs one password request and returns the callback's result: 0 for a written password, 1 for a
  // declined one. The lambda copies the answer because the prompt stays installed after Ask
  // returns.
  int32_t Ask(const std::wstring& answer, int32_t size) {
    platform::SetPasswordPrompt([this, answer](const platform::PasswordPromptRequest& request) {
      ++prompts_;
      request_ = request;
      return answer;
    });
    // The buffer is refilled on each call and may be larger than the size passed on, so a write
    // beyond that size shows up.
    buffer_.assign(DOUBLE_PASSWORD_BUFFER, kUntouched);
    char prompt[] = "Enter password";
    char entry[] = "secret.txt";
    return UZDLLPass(reinterpret_cast<char*>(buffer_.data()), size, prompt, entry);
  }

  // Checks the half-open range from `from` up to but not including `to`, which must not exceed the
  // buffer's size.
  bool Untouched(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (buffer_[i] != kUntouched) return false;
    return true;
  }

  std::vector<unsigned char> buffer_;
  platform::PasswordPromptRequest request_;
  int prompts_ = 0;
};

TEST_F(PasswordTest, PromptCarriesTheFixedTextAndTheApplicationTitle) {
  Ask(L"pw", 81);
  EXPECT_EQ(request_.text, L"Saisissez le mot de passe");
  EXPECT_EQ(request_.title, L"Tarvo_Nimbal_Unzip");
}

TEST_F(PasswordTest, WrittenAnswerIsZeroTerminatedWithinTheBuffer) {
  struct Case {
    std::wstring answer;
    int32_t size;
    std::string written;  // bytes 0 to the terminating zero
  };
  const Case cases[] = {
      {L"abc", 81, "abc"},
      {L" a b ", 81, " a b "},  // spaces inside and around are part of it
      {std::wstring(80, L'p'), 81, std::string(80, 'p')},
      {std::wstring(256, L'q'), 300, std::string(256, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(Ask(c.answer, c.size), 0);
    EXPECT_EQ(std::string(buffer_.begin(), buffer_.begin() + c.written.size()), c.written);
    // Cleared up to n - 1 but never beyond index 256; nothing at n or past.
    const size_t cleared = std::min<size_t>(c.size, UNZIP_SHORT_BUFFER_SIZE);
    // For "abc" with size 81, bytes 3 to 80 must be zero and byte 81 onwards still marked. With 80
    // characters, byte 80 alone is left for the zero.
    for (size_t i = c.written.size(); i < cleared; ++i) ASSERT_EQ(buffer_[i], 0) << i;
    EXPECT_TRUE(Untouched(cleared, buffer_.size()));
    EXPECT_EQ(RunState().PasswordDeclined, 0);
  }
}

TEST_F(PasswordTest, BlankOrUnfittingAnswerDeclinesForTheRestOfTheRun) {
  struct Case {
    const char* why;
    std::wstring answer;
    int32_t size;
  };
  const Case cases[] = {
      {"empty or cancelled", L"", 81},
      {"spaces only", L"    ", 81},
      {"no room for the zero", std::wstring(81, L'x'), 81},
      {"longer than the short buffer", std::wstring(257, L'x'), 300},
      {"no buffer size", L"abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A decline lasts for the run, so without this reset the later cases would return 1 without
    // testing their own answer.
    testing::ResetRunState();
    EXPECT_EQ(Ask(c.answer, c.size), 1);
    EXPECT_TRUE(Untouched(0, buffer_.size()));
    EXPECT_EQ(RunState().PasswordDeclined, 1);
  }
}

TEST_F(PasswordTest, AfterADeclineNoPromptIsShown) {
  EXPECT_EQ(Ask(L"", 81), 1);
  EXPECT_EQ(prompts_, 1);
  // This answer would be accepted in a fresh run. The unchanged prompt count shows that the
  // earlier decline decides the result.
  EXPECT_EQ(Ask(L"would be accepted", 81), 1);
  EXPECT_EQ(prompts_, 1);
  EXPECT_TRUE(Untouched(0, buffer_.size()));
}

#if !NIMBAL_WINDOWS
// Here the library's texts are UTF-8, so only ASCII characters take one byte.
TEST_F(PasswordTest, CharacterOfSeveralBytesIsLeftOutAndEndsThePassword) {
  ASSERT_EQ(Ask(L"ab\u00e9cd", 81), 0);
  // The accented letter takes two bytes in UTF-8, so its place holds a zero. The later letters are
  // still stored, but a reader that stops at the first zero sees "ab".
  const unsigned char expected[] = {'a', 'b', 0, 'c', 'd', 0};
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(buffer_[i], expected[i]) << i;
}
#endif

}  // namespace
}  // namespace nimbal
