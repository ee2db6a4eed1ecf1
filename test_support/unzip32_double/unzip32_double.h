/* A stand-in for the UnZip library: records what the installer hands over
   and plays a scripted run of callbacks, as a real shared library under the
   library's own file name. Shared by the double and the tests that drive
   it. */
#ifndef NIMBAL_UNZIP32_DOUBLE_H
#define NIMBAL_UNZIP32_DOUBLE_H

#include <stdint.h>

#include "unzip32.h"

#ifdef __cplusplus
extern "C" {
#endif

enum DoubleStepKind {
  DOUBLE_PRINT = 1,
  DOUBLE_PASSWORD,
  DOUBLE_REPLACE,
  DOUBLE_SERVICE,
  DOUBLE_LISTING
};

#define DOUBLE_PASSWORD_BUFFER 300
#define DOUBLE_UNTOUCHED_BYTE 0xA5 /* fills the password buffer before the call */
#define DOUBLE_OPTION_SLOTS 15
#define DOUBLE_SLOT_HONOR_DIRECTORIES 9 /* in option_slots, the record's order */

/* One callback call. The double writes `result` and, for a password step,
   `buffer` as the callback left it. A service call answered with non-zero
   stops the run with UNZIP_ERROR_ABORTED, as the library does. */
typedef struct DoubleStep {
  int32_t kind;
  const char* text; /* print: the bytes handed over; listing: the entry name */
  int32_t count;    /* print: the byte count; password: the buffer size n */
  uint32_t size, month, day, year, hour, minute; /* listing fields */
  int32_t result;
  unsigned char buffer[DOUBLE_PASSWORD_BUFFER];
} DoubleStep;

typedef struct DoubleScript {
  int32_t version_result;
  int32_t extract_result;
  DoubleStep* steps; /* kept by the double until the next script */
  int32_t step_count;
} DoubleScript;

typedef struct DoubleRecording {
  int32_t version_calls;
  int32_t extract_calls;
  int32_t version_before_extract; /* 1 when the first version call came first */
  unsigned char version_bytes[sizeof(UnzipVersionRecord)];
  int32_t option_slots[DOUBLE_OPTION_SLOTS];
  int32_t zip_is_null;
  int32_t dir_is_null;
  char zip[512];
  char dir[512];
  int32_t include_count;
  int32_t exclude_count;
  int32_t include_non_null; /* entries of the list that are not null */
  int32_t exclude_non_null;
  int32_t lists_given; /* 1 when both list pointers were non-null */
  void* callback_slots[6];
  unsigned char callback_private[20];
} DoubleRecording;

/* Both also clear the recording. */
UZ_API void UZ_CALL TestDouble_Script(const DoubleScript* script);
UZ_API const DoubleRecording* UZ_CALL TestDouble_Recording(void);

typedef void(UZ_CALL* TestDouble_ScriptEntry)(const DoubleScript*);
typedef const DoubleRecording*(UZ_CALL* TestDouble_RecordingEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
