#pragma once
/* A stand-in for the UnZip library, for the tests of the update run: its
   extraction does what the test scripted and remembers what it was given. */
#include <stdint.h>

#include "unzip32.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UNZIP_DOUBLE_TEXT_SIZE 1024

typedef struct UnzipDoubleSeen {
  int32_t version_calls;
  int32_t extract_calls;
  int32_t honor_directories;   /* as the option record held it */
  int32_t zip_file_name_given; /* 0 when the pointer was null */
  int32_t extract_dir_given;
  char zip_file_name[UNZIP_DOUBLE_TEXT_SIZE];
  char extract_dir[UNZIP_DOUBLE_TEXT_SIZE];
} UnzipDoubleSeen;

/* What the next extractions do: print `message` (when not empty) through
   the print callback, call the service callback `services` times, return
   `result`. Also forgets what was seen. */
typedef void(UZ_CALL* UnzipDoubleScriptEntry)(int32_t result, int32_t services,
                                              const char* message);
typedef void(UZ_CALL* UnzipDoubleSeenEntry)(UnzipDoubleSeen* seen);

#ifdef __cplusplus
}
#endif
