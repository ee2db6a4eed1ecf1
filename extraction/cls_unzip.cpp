/*
 * Turns the stored options into one VBUnzip call and reports the failures it catches as a Failure,
 * after setting UpdateFailed in the shared run state. Unzip takes over the non-empty paths, then
 * NarrowedCallToDriver narrows the 32-bit options to 16 bits and makes the call, whose result goes
 * back unchanged. GetLastMessage reads the same run state, not the object.
 */
#include "extraction/cls_unzip.h"

#include <exception>
#include <limits>
#include <new>

#include "extraction/lib_zip.h"
#include "platform/failure.h"

namespace nimbal {
namespace {

// 32767 passes and 32768 throws, so the cast below can't change a value.
int16_t NarrowedToInt16(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    throw Failure(kOverflowFailure, "Cls_UnZip", "Overflow");
  }
  return static_cast<int16_t>(value);
}

}  // namespace

int32_t Cls_UnZip::Unzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir) {
  try {
    // A path given here stays stored for later calls, even when this one fails.
    if (!sZipFileName.empty()) zip_file_name_ = sZipFileName;
    if (!sExtractDir.empty()) extract_dir_ = sExtractDir;
    return NarrowedCallToDriver();
  } catch (const Failure& failure) {
    RunState().UpdateFailed = kTrue;
    throw failure.PassedOnFrom("Unzip");
  } catch (const std::bad_alloc&) {
    RunState().UpdateFailed = kTrue;
    throw Failure(kOutOfMemoryFailure, "Unzip", "Out of memory");
  } catch (const std::exception& other) {
    RunState().UpdateFailed = kTrue;
    throw Failure(kPlatformFailure, "Unzip", other.what());
  }
}

int32_t Cls_UnZip::NarrowedCallToDriver() const {
  // Narrowed in this order: the first value out of range is the one that fails.
  const int16_t privilege = NarrowedToInt16(privilege_);
  const int16_t extract_list = NarrowedToInt16(extract_list_);
  const int16_t message_level = NarrowedToInt16(message_level_);
  return VBUnzip(
      zip_file_name_, extract_dir_, extract_newer_.Stored(), space_to_underscore_.Stored(),
      prompt_overwrite_.Stored(), message_level, write_to_stdout_.Stored(), test_zip_.Stored(),
      extract_list, extract_only_newer_.Stored(), display_comment_.Stored(),
      honor_directories_.Stored(), overwrite_files_.Stored(), convert_cr_to_crlf_.Stored(),
      verbose_.Stored(), case_sensitive_.Stored(), privilege);
}

std::wstring Cls_UnZip::GetLastMessage() const { return RunState().LastMessage; }

}  // namespace nimbal
