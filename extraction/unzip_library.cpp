/*
 * Binds entries lazily: each typed accessor passes its name and its own cache slot to Entry, which
 * loads the library at full_path_ if library_ is still empty, looks the name up and stores the
 * pointer. FindEntry shares the loaded library but keeps no pointer, and gives null where Entry
 * throws.
 */
#include "extraction/unzip_library.h"

#include <utility>

#include "platform/ansi_text.h"
#include "platform/executable_folder.h"
#include "platform/failure.h"

namespace nimbal {
namespace {

std::wstring BesideExecutable() {
  std::wstring folder = platform::ExecutableFolder();
  // back() on an empty text is undefined, hence the first test. A root such as "/" already ends in
  // the separator, while "/opt/app" gains one.
  if (folder.empty() || folder.back() != platform::kPathSeparator) {
    folder += platform::kPathSeparator;
  }
  return folder + platform::FromLibraryText(UNZIP32_LIBRARY_FILE_NAME);
}

}  // namespace

UnzipLibrary::UnzipLibrary() : UnzipLibrary(BesideExecutable()) {}

UnzipLibrary::UnzipLibrary(std::wstring full_path) : full_path_(std::move(full_path)) {}

UnzipLibrary& UnzipLibrary::ForProcess() {
  // Built at the first call; if finding the executable's folder throws, the next call tries again.
  static UnzipLibrary library;
  return library;
}

void* UnzipLibrary::Entry(const char* name, void*& cached) {
  if (cached != nullptr) return cached;
  // A library that failed to load is tried again at the next call.
  if (!library_) library_.emplace(platform::SharedLibrary::Load(full_path_));
  void* entry = library_->Symbol(name);
  if (entry == nullptr) {
    throw Failure(
        kEntryNotFoundFailure, "UnzipLibrary",
        std::string("entry not found: ") + name + " in " + platform::ToLibraryText(full_path_));
  }
  // Stored only after the null test, so a missing entry throws again at each call.
  return cached = entry;
}

void* UnzipLibrary::FindEntry(const char* name) {
  if (!library_) library_.emplace(platform::SharedLibrary::Load(full_path_));
  return library_->Symbol(name);
}

UzpVersion2Entry UnzipLibrary::UzpVersion2() {
  return reinterpret_cast<UzpVersion2Entry>(Entry("UzpVersion2", version_entry_));
}

Wiz_SingleEntryUnzipEntry UnzipLibrary::Wiz_SingleEntryUnzip() {
  return reinterpret_cast<Wiz_SingleEntryUnzipEntry>(Entry("Wiz_SingleEntryUnzip", extract_entry_));
}

}  // namespace nimbal
