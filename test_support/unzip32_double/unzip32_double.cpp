// Test double of the UnZip library: a real shared library, loaded by the
// installer's own loader from the test binary's folder.
#ifdef DOUBLE_WITHOUT_EXTRACT_ENTRY
// Exported under another name, so that the entry looked up is missing.
#define Wiz_SingleEntryUnzip Wiz_SingleEntryUnzip_Renamed
#endif
#include "test_support/unzip32_double/unzip32_double.h"

#include <cstring>

namespace {

DoubleScript g_script{};
DoubleRecording g_recording{};

int32_t NonNull(const UnzipNameList* list) {
  int32_t count = 0;
  for (char* name : list->names) count += name != nullptr;
  return count;
}

void RecordText(const char* text, int32_t& is_null, char (&copy)[512]) {
  is_null = text == nullptr;
  if (text != nullptr) std::strncpy(copy, text, sizeof copy - 1);
}

void RecordOptions(const UnzipOptionRecord& o) {
  const int32_t slots[DOUBLE_OPTION_SLOTS] = {
      o.ExtractOnlyNewer, o.SpaceToUnderScore, o.PromptOverwrite, o.MessageLevel,
      o.WriteToStdOut,    o.TestZip,           o.ExtractList,     o.ExtractNewer,
      o.DisplayComment,   o.HonorDirectories,  o.OverWriteFiles,  o.ConvertCRtoCRLF,
      o.Verbose,          o.CaseSensitive,     o.Privilege};
  std::memcpy(g_recording.option_slots, slots, sizeof slots);
  RecordText(o.ZipFileName, g_recording.zip_is_null, g_recording.zip);
  RecordText(o.ExtractDir, g_recording.dir_is_null, g_recording.dir);
}

void RecordCallbacks(const UnzipCallbackRecord& c) {
  void* const slots[6] = {reinterpret_cast<void*>(c.print),   reinterpret_cast<void*>(c.unused),
                          reinterpret_cast<void*>(c.replace), reinterpret_cast<void*>(c.password),
                          reinterpret_cast<void*>(c.listing), reinterpret_cast<void*>(c.service)};
  std::memcpy(g_recording.callback_slots, slots, sizeof slots);
  std::memcpy(g_recording.callback_private, c.library_private, sizeof c.library_private);
}

// False when the run stops here.
bool Play(DoubleStep& step, const UnzipCallbackRecord& c) {
  static char name[UNZIP_LONG_BUFFER_SIZE] = "entry.txt";
  switch (step.kind) {
    case DOUBLE_PRINT:
      if (c.print != nullptr) step.result = c.print(const_cast<char*>(step.text), step.count);
      break;
    case DOUBLE_PASSWORD: {
      static char prompt[UNZIP_SHORT_BUFFER_SIZE] = "Enter password";
      std::memset(step.buffer, DOUBLE_UNTOUCHED_BYTE, sizeof step.buffer);
      step.result = c.password(reinterpret_cast<char*>(step.buffer), step.count, prompt, name);
      break;
    }
    case DOUBLE_REPLACE:
      step.result = c.replace(name);
      break;
    case DOUBLE_SERVICE:
      if (c.service != nullptr) step.result = c.service(name, 10);
      return step.result == 0;
    case DOUBLE_LISTING: {
      static char method[UNZIP_SHORT_BUFFER_SIZE] = "Deflate";
      c.listing(step.size, step.size / 2, 50, step.month, step.day, step.year, step.hour,
                step.minute, 'x', const_cast<char*>(step.text), method, 0xDEADBEEF, 0);
      break;
    }
  }
  return true;
}

}  // namespace

extern "C" {

UZ_API void UZ_CALL TestDouble_Script(const DoubleScript* script) {
  g_script = *script;
  g_recording = DoubleRecording{};
}

UZ_API const DoubleRecording* UZ_CALL TestDouble_Recording(void) { return &g_recording; }

UZ_API int32_t UZ_CALL UzpVersion2(UnzipVersionRecord* record) {
  if (record == nullptr) return 1;
  if (++g_recording.version_calls == 1 && g_recording.extract_calls == 0) {
    g_recording.version_before_extract = 1;
  }
  std::memcpy(g_recording.version_bytes, record, sizeof g_recording.version_bytes);
  // What a library would answer; the installer reads none of it.
  std::memcpy(record->beta_text, "double\0\0\0", sizeof record->beta_text);
  record->library_version = UnzipVersionField{1, 2, 3, 4};
  return g_script.version_result;
}

UZ_API int32_t UZ_CALL Wiz_SingleEntryUnzip(int32_t include_count, UnzipNameList* include_names,
                                            int32_t exclude_count, UnzipNameList* exclude_names,
                                            UnzipOptionRecord* options,
                                            UnzipCallbackRecord* callbacks) {
  if (options == nullptr || callbacks == nullptr) return UNZIP_ERROR_ARGUMENTS;
  ++g_recording.extract_calls;
  g_recording.include_count = include_count;
  g_recording.exclude_count = exclude_count;
  g_recording.lists_given = include_names != nullptr && exclude_names != nullptr;
  if (include_names != nullptr) g_recording.include_non_null = NonNull(include_names);
  if (exclude_names != nullptr) g_recording.exclude_non_null = NonNull(exclude_names);
  RecordOptions(*options);
  RecordCallbacks(*callbacks);
  for (int32_t i = 0; i < g_script.step_count; ++i) {
    if (!Play(g_script.steps[i], *callbacks)) return UNZIP_ERROR_ABORTED;
  }
  return g_script.extract_result;
}

}  // extern "C"
