// The front-end path's entries (unzip32_front_end.h). Nothing thrown
// inside leaves through here.
#include "engine/front_end.h"
#include "unzip32_front_end.h"

extern "C" {

UZ_API int32_t UZ_CALL UzpFrontEndBind(const UnzipFrontEndHooks* hooks) {
  if (hooks != nullptr && hooks->length < sizeof(UnzipFrontEndHooks)) return UNZIP_ERROR_ARGUMENTS;
  unzip::front_end::Bind(hooks);
  return UNZIP_OK;
}

UZ_API void UZ_CALL UzpFrontEndStop(void) { unzip::front_end::RequestStop(); }

UZ_API int32_t UZ_CALL UzpFrontEndProcessed(uint64_t* bytes) {
  if (bytes == nullptr) return UNZIP_ERROR_ARGUMENTS;
  *bytes = unzip::front_end::Processed();
  return UNZIP_OK;
}

}  // extern "C"
