// The front-end path: a stop from another thread (as a signal handler
// would) ends a large entry's staging with the destination as it was, the
// count of handled bytes moves meanwhile, and failure lines go to the
// front end's own callback. Then every OS error in words, as a table.
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/tests/engine_fixture.h"
#include "environment/os_error_words.h"
#include "unzip32_front_end.h"

#if NIMBAL_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#endif

namespace unzip::testing {
namespace {

// Shared by every test here: KeepFailure adds to it and SetUp empties it, so a line left by one
// run cannot satisfy the check of a later one.
std::string failure_lines;

// Takes exactly `length` characters, so it does not depend on the text ending in a null.
int32_t UZ_CALL KeepFailure(char* text, int32_t length) {
  failure_lines.append(text, static_cast<std::size_t>(length));
  return 0;
}

// Binds the hooks for one test and unbinds them after it.
class FrontEndTest : public EngineTest {
 protected:
  // Tests also call this by hand in mid-run to bind again, so it must work a second time on the
  // same fixture.
  void SetUp() override {
    EngineTest::SetUp();
    failure_lines.clear();
    UnzipFrontEndHooks hooks{};
    // The record declares its own size; one byte less is refused, as
    // ShortRecordsAndNullPointersAreRefused checks.
    hooks.length = sizeof hooks;
    hooks.follow_progress = 1;
    hooks.failure = KeepFailure;
    ASSERT_EQ(UzpFrontEndBind(&hooks), UNZIP_OK);
  }
  void TearDown() override { EXPECT_EQ(UzpFrontEndBind(nullptr), UNZIP_OK); }

  // Also polled from the stopper thread while a call runs. It uses EXPECT because gtest's ASSERT
  // needs a void function; if the call fails, the count reads as 0.
  static uint64_t Processed() {
    uint64_t bytes = 0;
    EXPECT_EQ(UzpFrontEndProcessed(&bytes), UNZIP_OK);
    return bytes;
  }
};

// Not one repeated byte, so that deflate has work to do.
std::string LargeData(std::size_t size) {
  std::string data;
  data.reserve(size + 16);
  // The product wraps at 32 bits, which scatters the digits yet gives the same data on every run:
  // 0, 1 and 2 yield "0", "2654435761" and "1013904226". The last number is appended whole, so the
  // result can pass `size` by up to 9 characters; callers must compare with data.size(), not with
  // the size they asked for.
  for (uint32_t i = 0; data.size() < size; ++i) data += std::to_string(i * 2654435761u);
  return data;
}

TEST_F(FrontEndTest, AStopInsideALargeEntryLeavesTheDestinationAsItWas) {
  const std::string data = LargeData(24u << 20);
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    // The second pass needs a fresh bind and an empty failure_lines, or the stop and the message
    // of the stored pass could pass for those of the deflated one.
    ASSERT_EQ(UzpFrontEndBind(nullptr), UNZIP_OK);
    SetUp();
    Install({{"big.bin", "old"}, {"kept.txt", "kept"}});
    const auto before = Snapshot(dest_);
    ZipItem item = File("big.bin", data);
    item.deflate = deflate;
    UnzipCall call(Archive({item}), dest_);
    // big.bin is already installed, so the entry must be allowed to replace it; the untouched
    // "old" content then shows that the stop prevented the replacement.
    call.options.OverWriteFiles = 1;
    // Stops once a few pieces are staged, as a Ctrl-C handler would.
    std::atomic<bool> stopped{false};
    // Polls every millisecond until 2 MiB of the 24 MiB are counted. The threshold has to stay
    // well below the entry's size, so that the stop lands while the entry is still being handled.
    std::thread stopper([&] {
      while (Processed() < (2u << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      UzpFrontEndStop();
      stopped = true;
    });
    const int32_t result = call.Run();
    // Joined before any ASSERT: a failed one returns from the test, and destroying a thread that
    // is still joinable ends the whole process.
    stopper.join();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(result, UNZIP_ERROR_ABORTED);
    EXPECT_EQ(Snapshot(dest_), before);
    EXPECT_LT(Processed(), data.size()) << "the entry went on to its end";
    // Checked in pairs: with a failure hook bound, the message must reach that hook and must not
    // appear in the call's ordinary print output as well.
    EXPECT_EQ(call.log.printed.find("interrompue"), std::string::npos) << call.log.printed;
    EXPECT_NE(failure_lines.find("Extraction interrompue"), std::string::npos) << failure_lines;
  }
}

TEST_F(FrontEndTest, AStopBeforeTheCallWritesNothingAndABindClearsIt) {
  UnzipCall first(Archive({File("a.txt", "a")}), dest_);
  // No call is running yet, so the stop has to stay pending until Run picks it up.
  UzpFrontEndStop();
  EXPECT_EQ(first.Run(), UNZIP_ERROR_ABORTED);
  EXPECT_FALSE(std::filesystem::exists(dest_ / "a.txt"));
  SetUp();  // binds again
  UnzipCall second(Archive({File("a.txt", "a")}), dest_);
  EXPECT_EQ(second.Run(), UNZIP_OK);
  EXPECT_EQ(ReadFile(dest_ / "a.txt"), "a");
  // One byte for the single "a" of the second archive; the aborted first call adds nothing to it.
  EXPECT_EQ(Processed(), 1u);
}

// The expected total is made of unpacked sizes, so a deflated entry counts for what it yields, not
// for its packed bytes. An entry counted both when read and when written would overshoot the sum.
TEST_F(FrontEndTest, EveryByteOfEveryEntryIsCountedOnce) {
  // Stored, deflated small enough to be held whole, and streamed.
  const std::string small = LargeData(600'000);
  const std::string large = LargeData(9u << 20);
  std::vector<ZipItem> items = {File("stored.bin", small), File("small.bin", small),
                                File("large.bin", large)};
  // items[0] keeps its default and covers the stored path.
  items[1].deflate = items[2].deflate = true;
  UnzipCall call(Archive(items), dest_);
  ASSERT_EQ(call.Run(), UNZIP_OK) << call.log.printed;
  EXPECT_EQ(Processed(), 2 * small.size() + large.size());
  EXPECT_EQ(ReadFile(dest_ / "small.bin"), small);
}

TEST_F(FrontEndTest, ShortRecordsAndNullPointersAreRefused) {
  UnzipFrontEndHooks hooks{};
  hooks.length = sizeof hooks - 1;
  EXPECT_EQ(UzpFrontEndBind(&hooks), UNZIP_ERROR_ARGUMENTS);
  EXPECT_EQ(UzpFrontEndProcessed(nullptr), UNZIP_ERROR_ARGUMENTS);
}

// `words` is only the beginning of the expected message; the path that follows it is checked
// separately.
struct WordsCase {
  long code;
  ErrorKind kind;
  const char* words;
};

TEST(OsErrorWordsTest, EveryErrorAPersonCanMeetHasWords) {
#if NIMBAL_WINDOWS
  const WordsCase cases[] = {
      {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kWrite, "Nom trop long"},
      {ERROR_ACCESS_DENIED, ErrorKind::kWrite, "Accès refusé"},
      {ERROR_WRITE_PROTECT, ErrorKind::kWrite, "Support protégé en écriture"},
      {ERROR_DISK_FULL, ErrorKind::kWrite, "Disque plein"},
      {ERROR_HANDLE_DISK_FULL, ErrorKind::kWrite, "Disque plein"},
      {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, ErrorKind::kWrite, "Quota de disque dépassé"},
      {ERROR_PATH_NOT_FOUND, ErrorKind::kWrite, "Chemin introuvable"},
      {ERROR_SHARING_VIOLATION, ErrorKind::kFileInUse, "Fichier en cours d'utilisation"},
      {ERROR_TOO_MANY_OPEN_FILES, ErrorKind::kWrite, "Trop de fichiers ouverts"},
      {ERROR_IO_DEVICE, ErrorKind::kWrite, "Erreur d'entrée-sortie"},
      {ERROR_NOT_ENOUGH_MEMORY, ErrorKind::kInternal, "Mémoire insuffisante"},
  };
  // Must stay a code the table does not know, since the last check expects the fallback wording
  // with this number in it.
  const long unknown = 1234567;
#else
  const WordsCase cases[] = {
      {ENAMETOOLONG, ErrorKind::kWrite, "Nom trop long"},
      {EACCES, ErrorKind::kWrite, "Accès refusé"},
      {EROFS, ErrorKind::kWrite, "Système de fichiers en lecture seule"},
      {ENOSPC, ErrorKind::kWrite, "Disque plein"},
      {EDQUOT, ErrorKind::kWrite, "Quota de disque dépassé"},
      {ENOENT, ErrorKind::kWrite, "Chemin introuvable"},
      {ETXTBSY, ErrorKind::kFileInUse, "Fichier en cours d'utilisation"},
      {EMFILE, ErrorKind::kWrite, "Trop de fichiers ouverts"},
      {EIO, ErrorKind::kWrite, "Erreur d'entrée-sortie"},
      {ELOOP, ErrorKind::kUnsafeEntry, "Lien refusé"},
      {ENOMEM, ErrorKind::kInternal, "Mémoire insuffisante"},
  };
  // Plays the same part as its Windows counterpart: it has to lie outside the table for the
  // fallback to be reached.
  const long unknown = 4000;
#endif
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.code);
    Error error = OsFileError(c.code, "dossier/fichier.txt");
    EXPECT_EQ(error.kind, c.kind);
    // rfind with position 0 can only match at the very start, so this is a "starts with" test.
    EXPECT_EQ(error.message.rfind(c.words, 0), 0u) << error.message;
    EXPECT_TRUE(error.message.ends_with(" : dossier/fichier.txt")) << error.message;
    // The fallback wording puts the code in parentheses, so a bracket here means that the error
    // missed the table.
    EXPECT_EQ(error.message.find('('), std::string::npos) << "a bare number: " << error.message;
  }
  // A fault a test injects reads as the system's own.
  struct FaultCase {
    FileFault fault;
    ErrorKind kind;
    const char* words;
  };
  // Where the words end in " : ", the path must follow at once, which proves that the code is left
  // out. Only kOther shows it, as "(7)".
  const FaultCase faults[] = {
      {FileFault::kDiskFull, ErrorKind::kWrite, "Disque plein : "},
      {FileFault::kAccessDenied, ErrorKind::kWrite, "Accès refusé : "},
      {FileFault::kInUse, ErrorKind::kFileInUse, "Fichier en cours d'util"},
      {FileFault::kLink, ErrorKind::kUnsafeEntry, "Lien refusé : "},
      {FileFault::kExists, ErrorKind::kWrite, "Existe déjà : "},
      {FileFault::kNotEmpty, ErrorKind::kWrite, "Dossier non vide à la place"},
      {FileFault::kNoMemory, ErrorKind::kInternal, "Mémoire insuffisante : "},
      {FileFault::kOther, ErrorKind::kWrite, "Erreur d'écriture (7) : "},
  };
  // The same code 7 goes with every fault, so the kind and the words can only come from the fault
  // itself.
  for (const FaultCase& c : faults) {
    Error error = FileError(c.fault, "d/f", 7);
    EXPECT_EQ(error.kind, c.kind) << error.message;
    EXPECT_EQ(error.message.rfind(c.words, 0), 0u) << error.message;
  }
  // Outside the table: the operation, the code and the path, still in words.
  Error other = OsFileError(unknown, "d/f", "l'écriture");
  EXPECT_EQ(other.kind, ErrorKind::kWrite);
  // The third argument lands after "Échec de ", so it must carry its own article. With 4000 the
  // message reads "Échec de l'écriture (erreur système 4000) : d/f".
  EXPECT_EQ(other.message,
            "Échec de l'écriture (erreur système " + std::to_string(unknown) + ") : d/f");
}

}  // namespace
}  // namespace unzip::testing
