/*
 * unzip32: the two entries of the UnZip library and the records they take.
 *
 * Contract for callers:
 * - The caller allocates every record and every text they point to, and
 *   frees them after the entry returns. The library keeps no pointer past
 *   the return of the entry that received it.
 * - A text pointer may be null; it then means "not given". Texts are
 *   NUL-terminated, in the system's ANSI code page on Windows and in UTF-8
 *   elsewhere.
 * - Callbacks are called only from inside Wiz_SingleEntryUnzip, on the
 *   thread that called it, one at a time; the last one has returned before
 *   Wiz_SingleEntryUnzip returns. A null callback slot means "not
 *   reported".
 * - On i686, Windows and Linux alike, every entry and callback uses the
 *   Windows API calling convention (the callee removes its arguments) and
 *   every argument takes one 32-bit stack slot. The records then have
 *   exactly the layouts checked at the end of this file; on 64-bit targets
 *   they hold the same fields in the same order with native pointers and
 *   natural alignment.
 */
#ifndef NIMBAL_UNZIP32_H
#define NIMBAL_UNZIP32_H

#include <stdint.h>

#if defined(_WIN32)
#define UZ_CALL __stdcall
#if defined(UNZIP32_BUILDING_LIBRARY)
#define UZ_API __declspec(dllexport)
#else
#define UZ_API
#endif
#else
#if defined(__i386__)
/* As on Windows, so that the 32-bit Linux build runs the same convention. */
#define UZ_CALL __attribute__((stdcall))
#else
#define UZ_CALL
#endif
#if defined(UNZIP32_BUILDING_LIBRARY)
#define UZ_API __attribute__((visibility("default")))
#else
#define UZ_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* File names the library is shipped under, beside the executable. */
#if defined(_WIN32)
#define UNZIP32_LIBRARY_FILE_NAME "unzip32.dll"
#else
#define UNZIP32_LIBRARY_FILE_NAME "libunzip32.so"
#endif

/* Option slots are 32-bit signed; on/off options hold 1 or 0. */
typedef struct UnzipOptionRecord {
  int32_t ExtractOnlyNewer;
  int32_t SpaceToUnderScore;
  int32_t PromptOverwrite;
  int32_t MessageLevel;
  int32_t WriteToStdOut;
  int32_t TestZip;
  int32_t ExtractList;
  int32_t ExtractNewer;
  int32_t DisplayComment;
  int32_t HonorDirectories;
  int32_t OverWriteFiles;
  int32_t ConvertCRtoCRLF;
  int32_t Verbose;
  int32_t CaseSensitive;
  int32_t Privilege;
  char* ZipFileName; /* archive path; may hold '*' and '?' */
  char* ExtractDir;  /* folder to extract into */
} UnzipOptionRecord;

#define UNZIP_NAME_LIST_LENGTH 100

/* File name patterns; only the first `count` entries (an entry argument)
   are read. */
typedef struct UnzipNameList {
  char* names[UNZIP_NAME_LIST_LENGTH];
} UnzipNameList;

/* Sizes of the text buffers the library hands to callbacks. */
#define UNZIP_LONG_BUFFER_SIZE 32801
#define UNZIP_SHORT_BUFFER_SIZE 257

/* Answers of the replace callback. */
#define UNZIP_REPLACE_SKIP 100
#define UNZIP_REPLACE_OVERWRITE 102
#define UNZIP_REPLACE_OVERWRITE_ALL 103
#define UNZIP_REPLACE_SKIP_ALL 104

/* Message text to show; `length` bytes at most, ends early at a zero byte.
   Result is ignored. */
typedef int32_t(UZ_CALL* UnzipPrintCallback)(char* text, int32_t length);

/* Unused slot kept for layout; always null. */
typedef void(UZ_CALL* UnzipUnusedCallback)(void);

/* Asked before an existing file is overwritten: answer one of the
   UNZIP_REPLACE_* values. */
typedef int32_t(UZ_CALL* UnzipReplaceCallback)(char* file_name);

/* Fill `buffer` (`size` bytes) with a NUL-terminated password: return 0.
   Return 1 when the user declined. */
typedef int32_t(UZ_CALL* UnzipPasswordCallback)(char* buffer, int32_t size, char* prompt,
                                                char* entry_name);

/* One listing entry. Date and time parts sit in the low 16 bits of their
   slot; `encrypted` is 1 for an encrypted entry. */
typedef void(UZ_CALL* UnzipListingCallback)(uint32_t uncompressed_size, uint32_t compressed_size,
                                            uint32_t compression_factor, uint32_t month,
                                            uint32_t day, uint32_t year, uint32_t hour,
                                            uint32_t minute, char reserved, char* entry_name,
                                            char* method_name, uint32_t crc32, char encrypted);

/* Called once per file about to be extracted or tested. A non-zero answer
   aborts the whole extraction. */
typedef int32_t(UZ_CALL* UnzipServiceCallback)(char* entry_name, uint32_t uncompressed_size);

typedef struct UnzipCallbackRecord {
  UnzipPrintCallback print;
  UnzipUnusedCallback unused;
  UnzipReplaceCallback replace;
  UnzipPasswordCallback password;
  UnzipListingCallback listing;
  UnzipServiceCallback service;
  unsigned char library_private[20]; /* zero when handed over */
} UnzipCallbackRecord;

typedef struct UnzipVersionField {
  unsigned char major;
  unsigned char minor;
  unsigned char patch;
  unsigned char build;
} UnzipVersionField;

#define UNZIP_VERSION_RECORD_SIZE 64

typedef struct UnzipVersionRecord {
  uint32_t length; /* bytes the caller made room for */
  uint32_t flags;
  char beta_text[10];
  char date_text[20];
  char zlib_text[10];
  UnzipVersionField library_version;
  UnzipVersionField format_version;
  UnzipVersionField interface_version;
  UnzipVersionField windows_version;
} UnzipVersionRecord;

/* Results of Wiz_SingleEntryUnzip. */
#define UNZIP_OK 0
#define UNZIP_ERROR_ARGUMENTS 10       /* null or inconsistent records */
#define UNZIP_ERROR_ARCHIVE_MISSING 11 /* archive missing or unreadable */
#define UNZIP_ERROR_FORMAT 12          /* not a ZIP archive, or damaged */
#define UNZIP_ERROR_UNSUPPORTED 13     /* compression or encryption */
#define UNZIP_ERROR_PASSWORD 14        /* wrong, missing or declined */
#define UNZIP_ERROR_CHECKSUM 15        /* CRC-32 or size mismatch */
#define UNZIP_ERROR_UNSAFE_ENTRY 16    /* entry refused for its name/kind */
#define UNZIP_ERROR_WRITE 17           /* write error or disk full */
#define UNZIP_ERROR_FILE_IN_USE 18     /* a file to replace is locked */
#define UNZIP_ERROR_ABORTED 19         /* a callback asked to stop */
#define UNZIP_ERROR_INTERNAL 20        /* out of memory, or a bug */

/* Fills at most `record->length` bytes of the record. Returns 0, or
   non-zero for a null record or a length below UNZIP_VERSION_RECORD_SIZE
   (the record is then not written). */
UZ_API int32_t UZ_CALL UzpVersion2(UnzipVersionRecord* record);

/* Extracts (or lists, or tests) the archive named in `options`. Counts of 0
   select every entry. Returns 0 on success, else one of the UNZIP_ERROR_*
   codes. */
UZ_API int32_t UZ_CALL Wiz_SingleEntryUnzip(int32_t include_count, UnzipNameList* include_names,
                                            int32_t exclude_count, UnzipNameList* exclude_names,
                                            UnzipOptionRecord* options,
                                            UnzipCallbackRecord* callbacks);

typedef int32_t(UZ_CALL* UzpVersion2Entry)(UnzipVersionRecord*);
typedef int32_t(UZ_CALL* Wiz_SingleEntryUnzipEntry)(int32_t, UnzipNameList*, int32_t,
                                                    UnzipNameList*, UnzipOptionRecord*,
                                                    UnzipCallbackRecord*);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && defined(__i386__)
#include <cstddef>
// The shipping target: these layouts are what the installer and every
// build of the library agree on byte for byte.
static_assert(sizeof(UnzipOptionRecord) == 68);
static_assert(offsetof(UnzipOptionRecord, ExtractOnlyNewer) == 0);
static_assert(offsetof(UnzipOptionRecord, SpaceToUnderScore) == 4);
static_assert(offsetof(UnzipOptionRecord, PromptOverwrite) == 8);
static_assert(offsetof(UnzipOptionRecord, MessageLevel) == 12);
static_assert(offsetof(UnzipOptionRecord, WriteToStdOut) == 16);
static_assert(offsetof(UnzipOptionRecord, TestZip) == 20);
static_assert(offsetof(UnzipOptionRecord, ExtractList) == 24);
static_assert(offsetof(UnzipOptionRecord, ExtractNewer) == 28);
static_assert(offsetof(UnzipOptionRecord, DisplayComment) == 32);
static_assert(offsetof(UnzipOptionRecord, HonorDirectories) == 36);
static_assert(offsetof(UnzipOptionRecord, OverWriteFiles) == 40);
static_assert(offsetof(UnzipOptionRecord, ConvertCRtoCRLF) == 44);
static_assert(offsetof(UnzipOptionRecord, Verbose) == 48);
static_assert(offsetof(UnzipOptionRecord, CaseSensitive) == 52);
static_assert(offsetof(UnzipOptionRecord, Privilege) == 56);
static_assert(offsetof(UnzipOptionRecord, ZipFileName) == 60);
static_assert(offsetof(UnzipOptionRecord, ExtractDir) == 64);

static_assert(sizeof(UnzipNameList) == 400);

static_assert(sizeof(UnzipCallbackRecord) == 44);
static_assert(offsetof(UnzipCallbackRecord, print) == 0);
static_assert(offsetof(UnzipCallbackRecord, unused) == 4);
static_assert(offsetof(UnzipCallbackRecord, replace) == 8);
static_assert(offsetof(UnzipCallbackRecord, password) == 12);
static_assert(offsetof(UnzipCallbackRecord, listing) == 16);
static_assert(offsetof(UnzipCallbackRecord, service) == 20);
static_assert(offsetof(UnzipCallbackRecord, library_private) == 24);

static_assert(sizeof(UnzipVersionRecord) == UNZIP_VERSION_RECORD_SIZE);
static_assert(offsetof(UnzipVersionRecord, length) == 0);
static_assert(offsetof(UnzipVersionRecord, flags) == 4);
static_assert(offsetof(UnzipVersionRecord, beta_text) == 8);
static_assert(offsetof(UnzipVersionRecord, date_text) == 18);
static_assert(offsetof(UnzipVersionRecord, zlib_text) == 38);
static_assert(offsetof(UnzipVersionRecord, library_version) == 48);
static_assert(offsetof(UnzipVersionRecord, format_version) == 52);
static_assert(offsetof(UnzipVersionRecord, interface_version) == 56);
static_assert(offsetof(UnzipVersionRecord, windows_version) == 60);
#endif

#endif
