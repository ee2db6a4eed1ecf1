/*
 * unzip32 front-end path: entries for an interactive front end (the
 * command-line tool), beside the two entries and the records of unzip32.h,
 * which they leave exactly as they are. The installer never calls them; a
 * library whose front end binds nothing behaves as if they did not exist.
 *
 * The state they set is the process's, not one call's: one front end per
 * process.
 */
#ifndef NIMBAL_UNZIP32_FRONT_END_H
#define NIMBAL_UNZIP32_FRONT_END_H

#include "unzip32.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UnzipFrontEndHooks {
  uint32_t length;         /* sizeof(UnzipFrontEndHooks) */
  int32_t follow_progress; /* 1: large entries are staged in pieces, so that
                              the staged count moves steadily (a little slower
                              than inflating them whole) */
  /* Failure lines go here instead of the print callback, on the thread
     that called Wiz_SingleEntryUnzip; null keeps them on the print one. */
  UnzipPrintCallback failure;
} UnzipFrontEndHooks;

/* Binds `hooks` (null unbinds them), clears a stop request and the staged
   count. Returns 0, or UNZIP_ERROR_ARGUMENTS for a record too short. Not
   to be called while Wiz_SingleEntryUnzip runs. */
UZ_API int32_t UZ_CALL UzpFrontEndBind(const UnzipFrontEndHooks* hooks);

/* Asks the call running (or the next one) to stop: before its commit point
   it ends with UNZIP_ERROR_ABORTED and the destination as it was, within
   a fraction of a second whatever the entry being staged; past that point
   it completes. Safe from a signal handler or a console control handler:
   it only stores a lock-free atomic flag. */
UZ_API void UZ_CALL UzpFrontEndStop(void);

/* Bytes of entry data written (or checked) since the last bind; any
   thread may read it at any time. Returns 0, or UNZIP_ERROR_ARGUMENTS for
   a null pointer. */
UZ_API int32_t UZ_CALL UzpFrontEndProcessed(uint64_t* bytes);

typedef int32_t(UZ_CALL* UzpFrontEndBindEntry)(const UnzipFrontEndHooks*);
typedef void(UZ_CALL* UzpFrontEndStopEntry)(void);
typedef int32_t(UZ_CALL* UzpFrontEndProcessedEntry)(uint64_t*);

#ifdef __cplusplus
}
#endif

#endif
