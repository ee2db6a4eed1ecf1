#pragma once
// The UnZip library, bound the way the installer binds it: by its file name,
// from the folder of the running executable only, at the first call of one
// of its entries; each entry looked up by name at its first call.
#include <optional>
#include <string>

#include "platform/shared_library.h"
#include "unzip32.h"

namespace nimbal {

class UnzipLibrary {
 public:
  // The library beside the running executable.
  UnzipLibrary();
  // The library at a full path (tools and tests that bind another copy).
  explicit UnzipLibrary(std::wstring full_path);

  // Each loads the library if it is not loaded yet and looks the entry up
  // on its first call. Throw nimbal::Failure: the library file is missing
  // (kFileNotFoundFailure), cannot be loaded (kLibraryNotFoundFailure), or
  // lacks the entry (kEntryNotFoundFailure).
  UzpVersion2Entry UzpVersion2();
  Wiz_SingleEntryUnzipEntry Wiz_SingleEntryUnzip();

  // An entry a front end can do without (unzip32_front_end.h): null when
  // the library lacks it. Loads the library like the others.
  void* FindEntry(const char* name);

  const std::wstring& FullPath() const { return full_path_; }

  // The instance the driver uses, bound for the life of the process.
  static UnzipLibrary& ForProcess();

 private:
  void* Entry(const char* name, void*& cached);

  std::wstring full_path_;
  std::optional<platform::SharedLibrary> library_;
  void* version_entry_ = nullptr;
  void* extract_entry_ = nullptr;
};

}  // namespace nimbal
