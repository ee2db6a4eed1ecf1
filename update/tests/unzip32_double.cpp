/*
 * Answers the UnZip entry points from two process-wide records, one holding what to play back and
 * one what was received. A test calls UnzipDouble_Script first, which fills the former and clears
 * the latter. An extraction then notes its options, runs the callbacks and returns the scripted
 * result, and UnzipDouble_Seen copies the notes out. Nothing is locked, so calls must come one at
 * a time.
 */
#include "unzip32_double.h"

#include <cstring>
#include <string>

namespace {

struct Script {
  int32_t result = 0;
  int32_t services = 0;
  std::string message;
};

Script& TheScript() {
  static Script script;
  return script;
}

UnzipDoubleSeen& TheSeen() {
  static UnzipDoubleSeen seen{};
  return seen;
}

// Keeps at most 1023 characters; the last byte stays zero, so longer text is cut but still
// terminated. The return value tells a null pointer (0) from an empty string (1).
int32_t CopyGiven(char (&to)[UNZIP_DOUBLE_TEXT_SIZE], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from == nullptr) return 0;
  std::strncpy(to, from, sizeof to - 1);
  return 1;
}

}  // namespace

extern "C" {

UZ_API int32_t UZ_CALL UzpVersion2(UnzipVersionRecord* record) {
  ++TheSeen().version_calls;
  return record == nullptr ? 1 : 0;
}

UZ_API int32_t UZ_CALL Wiz_SingleEntryUnzip(int32_t, UnzipNameList*, int32_t, UnzipNameList*,
                                            UnzipOptionRecord* options,
                                            UnzipCallbackRecord* callbacks) {
  if (options == nullptr || callbacks == nullptr) return UNZIP_ERROR_ARGUMENTS;
  UnzipDoubleSeen& seen = TheSeen();
  ++seen.extract_calls;
  seen.honor_directories = options->HonorDirectories;
  seen.zip_file_name_given = CopyGiven(seen.zip_file_name, options->ZipFileName);
  seen.extract_dir_given = CopyGiven(seen.extract_dir, options->ExtractDir);

  Script& script = TheScript();
  if (!script.message.empty() && callbacks->print != nullptr) {
    callbacks->print(script.message.data(), static_cast<int32_t>(script.message.size()));
  }
  char entry_name[] = "entry.txt";
  for (int32_t index = 0; index < script.services; ++index) {
    // A nonzero answer ends the extraction at once, and the scripted result is then not returned.
    if (callbacks->service != nullptr && callbacks->service(entry_name, 1) != 0) {
      return UNZIP_ERROR_ABORTED;
    }
  }
  return script.result;
}

UZ_API void UZ_CALL UnzipDouble_Script(int32_t result, int32_t services, const char* message) {
  TheScript() = Script{result, services, message == nullptr ? "" : message};
  TheSeen() = UnzipDoubleSeen{};
}

UZ_API void UZ_CALL UnzipDouble_Seen(UnzipDoubleSeen* seen) { *seen = TheSeen(); }

}  // extern "C"
