#pragma once
// Reaches the test double through the same file the installer loads,
// beside the test binary.
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/executable_folder.h"
#include "platform/shared_library.h"
#include "test_support/unzip32_double/unzip32_double.h"

namespace nimbal::testing {

inline std::wstring DoublePath() {
  return platform::ExecutableFolder() + platform::kPathSeparator +
         platform::FromLibraryText(UNZIP32_LIBRARY_FILE_NAME);
}

class DoubleControl {
 public:
  DoubleControl() : library_(platform::SharedLibrary::Load(DoublePath())) {
    script_ = reinterpret_cast<TestDouble_ScriptEntry>(library_.Symbol("TestDouble_Script"));
    recording_ =
        reinterpret_cast<TestDouble_RecordingEntry>(library_.Symbol("TestDouble_Recording"));
  }

  // Scripts the next extraction; `steps` must outlive it.
  void Script(int32_t extract_result, std::vector<DoubleStep>* steps = nullptr,
              int32_t version_result = 0) {
    DoubleScript script{version_result, extract_result, nullptr, 0};
    if (steps != nullptr) {
      script.steps = steps->data();
      script.step_count = static_cast<int32_t>(steps->size());
    }
    script_(&script);
  }

  const DoubleRecording& Recording() const { return *recording_(); }

 private:
  platform::SharedLibrary library_;
  TestDouble_ScriptEntry script_ = nullptr;
  TestDouble_RecordingEntry recording_ = nullptr;
};

inline DoubleStep PrintStep(const char* text, int32_t count) {
  DoubleStep step{};
  step.kind = DOUBLE_PRINT;
  step.text = text;
  step.count = count;
  return step;
}

inline DoubleStep Step(int32_t kind) {
  DoubleStep step{};
  step.kind = kind;
  return step;
}

}  // namespace nimbal::testing
