/*
 * The library driven as a program of someone else's would drive it: C, the
 * public header alone, the library loaded from a path, every record and
 * all five callbacks.
 *
 *   outside_caller_test LIBRARY ARCHIVE PASSWORD FOLDER
 *
 * ARCHIVE holds one.txt ("first secret\n") and two.txt ("second secret\n"
 * 50 times), encrypted with PASSWORD; they are extracted into FOLDER.
 * On i686 this file is built without frame pointers, so that a calling
 * convention the two sides disagree on loses the return address and
 * crashes, rather than being mended by the caller's frame.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "unzip32.h"
#include "unzip32_front_end.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

static int failures;

/* Reports and counts a failure but does not stop, so one run shows all that is wrong; main turns
   the count into the exit code. */
static void check(int ok, const char* what, int line) {
  if (!ok) {
    fprintf(stderr, "line %d: failed: %s\n", line, what);
    ++failures;
  }
}
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* What the callbacks were given, and what they answer. */
static struct {
  int printed;
  char last_printed[256];
  int replace_asked;
  int32_t replace_answer;
  int password_asked;
  const char* password;
  int listed;
  /* Room for the two entries the archive holds; further calls are counted but not stored. */
  char listed_names[2][32];
  uint32_t listed_sizes[2];
  char listed_encrypted[2];
  int served;
  uint32_t served_sizes[2];
} seen;

/* Keeps the text up to its zero byte, or `length` bytes when there is none, cut to 255 so that the
   terminator fits. */
static int32_t UZ_CALL on_print(char* text, int32_t length) {
  const char* end = memchr(text, '\0', (size_t)length);
  size_t size = end != NULL ? (size_t)(end - text) : (size_t)length;
  if (size >= sizeof seen.last_printed) size = sizeof seen.last_printed - 1;
  memcpy(seen.last_printed, text, size);
  seen.last_printed[size] = '\0';
  ++seen.printed;
  return 0;
}

static int32_t UZ_CALL on_replace(char* file_name) {
  CHECK(strcmp(file_name, "") != 0);
  ++seen.replace_asked;
  return seen.replace_answer;
}

/* A null seen.password plays the user who declines. Otherwise the password is copied, cut to size
   - 1 bytes; strncpy writes no terminator when it cuts, so the last byte is set by hand. */
static int32_t UZ_CALL on_password(char* buffer, int32_t size, char* prompt, char* entry_name) {
  CHECK(size == UNZIP_SHORT_BUFFER_SIZE);
  CHECK(prompt != NULL && entry_name != NULL);
  ++seen.password_asked;
  if (seen.password == NULL) return 1;
  strncpy(buffer, seen.password, (size_t)size - 1);
  buffer[size - 1] = '\0';
  return 0;
}

static void UZ_CALL on_listing(uint32_t uncompressed_size, uint32_t compressed_size,
                               uint32_t compression_factor, uint32_t month, uint32_t day,
                               uint32_t year, uint32_t hour, uint32_t minute, char reserved,
                               char* entry_name, char* method_name, uint32_t crc32,
                               char encrypted) {
  (void)compressed_size, (void)compression_factor, (void)hour, (void)minute, (void)reserved;
  (void)crc32;
  CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1980);
  CHECK(method_name != NULL && method_name[0] != '\0');
  /* The bound keeps a surplus entry from writing past the arrays, while the count below still
     gives it away. */
  if (seen.listed < 2) {
    snprintf(seen.listed_names[seen.listed], sizeof seen.listed_names[0], "%s", entry_name);
    seen.listed_sizes[seen.listed] = uncompressed_size;
    seen.listed_encrypted[seen.listed] = encrypted;
  }
  ++seen.listed;
}

static int32_t UZ_CALL on_service(char* entry_name, uint32_t uncompressed_size) {
  CHECK(entry_name != NULL);
  if (seen.served < 2) seen.served_sizes[seen.served] = uncompressed_size;
  ++seen.served;
  return 0;
}

/* Filled by load_library; the checks reach the library through these pointers alone. */
static UzpVersion2Entry version_entry;
static Wiz_SingleEntryUnzipEntry unzip_entry;
static UzpFrontEndBindEntry bind_entry;
static UzpFrontEndStopEntry stop_entry;
static UzpFrontEndProcessedEntry processed_entry;

/* Binds both entries of the library at `path`; 0 when it cannot. */
static int load_library(const char* path) {
#if defined(_WIN32)
  HMODULE library = LoadLibraryA(path);
  if (library == NULL) return 0;
  version_entry = (UzpVersion2Entry)(void (*)(void))GetProcAddress(library, "UzpVersion2");
  unzip_entry =
      (Wiz_SingleEntryUnzipEntry)(void (*)(void))GetProcAddress(library, "Wiz_SingleEntryUnzip");
  bind_entry = (UzpFrontEndBindEntry)(void (*)(void))GetProcAddress(library, "UzpFrontEndBind");
  stop_entry = (UzpFrontEndStopEntry)(void (*)(void))GetProcAddress(library, "UzpFrontEndStop");
  processed_entry =
      (UzpFrontEndProcessedEntry)(void (*)(void))GetProcAddress(library, "UzpFrontEndProcessed");
#else
  /* RTLD_NOW makes an unresolved symbol fail here and not in the middle of a check; RTLD_LOCAL
     keeps the library's names out of the global scope. */
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  void *version = NULL, *unzip = NULL;
  if (library == NULL) return 0;
  version = dlsym(library, "UzpVersion2");
  unzip = dlsym(library, "Wiz_SingleEntryUnzip");
  /* ISO C has no cast from an object pointer to a function pointer. */
  memcpy(&version_entry, &version, sizeof version);
  memcpy(&unzip_entry, &unzip, sizeof unzip);
  /* `version` is reused from here on as the carrier for the remaining lookups. */
  version = dlsym(library, "UzpFrontEndBind");
  memcpy(&bind_entry, &version, sizeof version);
  version = dlsym(library, "UzpFrontEndStop");
  memcpy(&stop_entry, &version, sizeof version);
  version = dlsym(library, "UzpFrontEndProcessed");
  memcpy(&processed_entry, &version, sizeof version);
#endif
  /* A name that was not found leaves its pointer null, so one test at the end covers all the
     lookups. */
  return version_entry != NULL && unzip_entry != NULL && bind_entry != NULL && stop_entry != NULL &&
         processed_entry != NULL;
}

/* Set once in main; each option record points at these two buffers. */
static char archive[1024];
static char destination[1024];

/* Makes one call with fresh records. Both name counts are 0, so every entry is selected, and
   `seen` afterwards describes this call alone. */
static int32_t run_unzip(int list, int overwrite, int prompt, const char* password) {
  UnzipOptionRecord options;
  UnzipCallbackRecord callbacks;
  /* Zeroing turns off each option not set below and gives library_private the zeros the header
     asks for. */
  memset(&options, 0, sizeof options);
  memset(&callbacks, 0, sizeof callbacks);
  options.ExtractList = list;
  options.OverWriteFiles = overwrite;
  options.PromptOverwrite = prompt;
  options.HonorDirectories = 1;
  options.MessageLevel = 1;
  options.CaseSensitive = 1;
  options.ZipFileName = archive;
  options.ExtractDir = destination;
  callbacks.print = on_print;
  callbacks.replace = on_replace;
  callbacks.password = on_password;
  callbacks.listing = on_listing;
  callbacks.service = on_service;
  /* Must come before the two answers, which live in the same struct and would be wiped. */
  memset(&seen, 0, sizeof seen);
  seen.replace_answer = UNZIP_REPLACE_OVERWRITE;
  seen.password = password;
  return unzip_entry(0, NULL, 0, NULL, &options, &callbacks);
}

/* Whether the file is exactly `times` copies of `piece`, which must be 1 to 1024 bytes long: an
   empty one would loop for ever, a longer one overrun the buffer. */
static int file_holds(const char* name, const char* piece, int times) {
  char path[1100], buffer[1024];
  size_t piece_size = strlen(piece), got;
  int found = 0;
  FILE* file;
  snprintf(path, sizeof path, "%s/%s", destination, name);
  file = fopen(path, "rb");
  if (file == NULL) return 0;
  while ((got = fread(buffer, 1, piece_size, file)) == piece_size &&
         memcmp(buffer, piece, piece_size) == 0)
    ++found;
  fclose(file);
  /* got is 0 only at a clean end: a differing copy leaves it at piece_size, a partial one in
     between. For two.txt, 50 reads of 14 bytes match and the next gives 0; a 51st copy would make
     found 51. */
  return got == 0 && found == times;
}

static void check_version(void) {
  UnzipVersionRecord record;
  memset(&record, 0, sizeof record);
  /* One byte short of the least length accepted, so the call must be refused. */
  record.length = UNZIP_VERSION_RECORD_SIZE - 1;
  CHECK(version_entry(&record) != 0);
  record.length = UNZIP_VERSION_RECORD_SIZE;
  CHECK(version_entry(&record) == 0);
  /* The fields are unsigned, so the sum is above zero as soon as either is set. */
  CHECK(record.library_version.major + record.library_version.minor > 0);
}

static void check_listing(void) {
  CHECK(run_unzip(1, 0, 0, NULL) == UNZIP_OK);
  CHECK(seen.listed == 2);
  CHECK(strcmp(seen.listed_names[0], "one.txt") == 0);
  CHECK(strcmp(seen.listed_names[1], "two.txt") == 0);
  /* "first secret\n" is 13 bytes; "second secret\n" is 14, and 50 times that is 700. */
  CHECK(seen.listed_sizes[0] == 13 && seen.listed_sizes[1] == 700);
  CHECK(seen.listed_encrypted[0] == 1 && seen.listed_encrypted[1] == 1);
  /* No password was supplied either: listing must work without one, even on encrypted entries. */
  CHECK(seen.password_asked == 0);
}

static void check_extraction(const char* password) {
  CHECK(run_unzip(0, 1, 0, password) == UNZIP_OK);
  CHECK(seen.password_asked == 1); /* kept for the second entry */
  CHECK(seen.served == 2 && seen.served_sizes[0] == 13 && seen.served_sizes[1] == 700);
  CHECK(file_holds("one.txt", "first secret\n", 1));
  CHECK(file_holds("two.txt", "second secret\n", 50));
}

/* Needs the files check_extraction left in the folder, as only existing ones raise the question.
   The answer is overwrite, not overwrite all, so it must be asked once per file: twice. */
static void check_replace_question(const char* password) {
  CHECK(run_unzip(0, 0, 1, password) == UNZIP_OK);
  CHECK(seen.replace_asked == 2);
  CHECK(file_holds("two.txt", "second secret\n", 50));
}

static void check_wrong_password(void) {
  CHECK(run_unzip(0, 1, 0, "not the password") == UNZIP_ERROR_PASSWORD);
  /* With no front end bound, the reason for the failure has to arrive through the print callback. */
  CHECK(seen.printed > 0 && seen.last_printed[0] != '\0');
}

/* Kept outside `seen`, so run_unzip does not reset it and it adds up over the calls in
   check_front_end. */
static int failure_lines;

static int32_t UZ_CALL on_failure(char* text, int32_t length) {
  /* Stricter than on_print: here the length must be exactly that of the terminated text. */
  CHECK(text != NULL && length > 0 && (size_t)length == strlen(text));
  ++failure_lines;
  return 0;
}

/* The front-end path: failures to its own callback, the bytes handled
   counted, a stop before the call honoured; then unbound, as before. */
static void check_front_end(const char* password) {
  UnzipFrontEndHooks hooks;
  uint64_t processed = 0;
  memset(&hooks, 0, sizeof hooks);
  hooks.length = sizeof hooks;
  hooks.failure = on_failure;
  CHECK(bind_entry(&hooks) == UNZIP_OK);
  CHECK(run_unzip(0, 1, 0, "not the password") == UNZIP_ERROR_PASSWORD);
  CHECK(failure_lines == 1);
  /* run_unzip cleared the count, so this covers the failed call alone: its message went to
     on_failure and not to print as well. */
  CHECK(seen.printed == 0);
  CHECK(run_unzip(0, 1, 0, password) == UNZIP_OK);
  CHECK(processed_entry(&processed) == UNZIP_OK);
  /* 13 + 700 = 713, the bytes of the successful run alone; the wrong-password run before it adds
     nothing. */
  CHECK(processed == 13 + 14 * 50);
  /* Given while no call is running; the next one must still end as aborted and report it, which
     brings failure_lines to 2. */
  stop_entry();
  CHECK(run_unzip(0, 1, 0, password) == UNZIP_ERROR_ABORTED);
  CHECK(failure_lines == 2);
  /* Unbinding also has to end the stop: the same call that was just aborted must now succeed. */
  CHECK(bind_entry(NULL) == UNZIP_OK);
  CHECK(run_unzip(0, 1, 0, password) == UNZIP_OK);
}

/* Exits with 2 for wrong usage, 1 when the library cannot be loaded or a check failed, 0
   otherwise. */
int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY ARCHIVE PASSWORD FOLDER\n", argv[0]);
    return 2;
  }
  if (!load_library(argv[1])) {
    fprintf(stderr, "cannot load %s or its entries\n", argv[1]);
    return 1;
  }
  snprintf(archive, sizeof archive, "%s", argv[2]);
  snprintf(destination, sizeof destination, "%s", argv[4]);
  /* The order matters: extraction leaves the files the replace question needs, and the front end
     comes last because the checks before it expect none to be bound. */
  check_version();
  check_listing();
  check_extraction(argv[3]);
  check_replace_question(argv[3]);
  check_wrong_password();
  check_front_end(argv[3]);
  printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
  return failures == 0 ? 0 : 1;
}
