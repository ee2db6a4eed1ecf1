#pragma once
// The library's four records in the program's own form (texts as Unicode
// strings), and their library-side copies: made just before a call, with
// every text converted to the library's encoding, converted back after it,
// released when the copy goes out of scope. An empty text reaches the
// library as a null pointer.
#include <array>
#include <optional>
#include <string>

#include "unzip32.h"

namespace nimbal {

struct OptionRecord {
  UnzipOptionRecord slots{};  // the fifteen numbers; its text pointers stay null here
  std::wstring ZipFileName;
  std::wstring ExtractDir;
};

struct NameList {
  std::array<std::wstring, UNZIP_NAME_LIST_LENGTH> names;
};

// The fixed text fields hold exactly 10, 20 and 10 characters.
struct VersionRecord {
  uint32_t length = 0;
  uint32_t flags = 0;
  std::array<wchar_t, sizeof(UnzipVersionRecord::beta_text)> beta_text{};
  std::array<wchar_t, sizeof(UnzipVersionRecord::date_text)> date_text{};
  std::array<wchar_t, sizeof(UnzipVersionRecord::zlib_text)> zlib_text{};
  UnzipVersionField library_version{};
  UnzipVersionField format_version{};
  UnzipVersionField interface_version{};
  UnzipVersionField windows_version{};
};

// A NUL-terminated copy of a text in the library's encoding, or none.
class LibraryText {
 public:
  explicit LibraryText(const std::wstring& text);
  LibraryText() = default;
  char* Pointer() { return bytes_ ? bytes_->data() : nullptr; }

 private:
  std::optional<std::string> bytes_;
};

// A text the library's record points at now, converted back; null gives
// an empty text.
std::wstring TextBack(const char* pointer);

class LibraryOptionRecord {
 public:
  explicit LibraryOptionRecord(const OptionRecord& record);
  LibraryOptionRecord(const LibraryOptionRecord&) = delete;
  LibraryOptionRecord& operator=(const LibraryOptionRecord&) = delete;
  UnzipOptionRecord* Pointer() { return &record_; }
  void CopyBack(OptionRecord& record) const;

 private:
  LibraryText zip_file_name_;
  LibraryText extract_dir_;
  UnzipOptionRecord record_;
};

class LibraryNameList {
 public:
  explicit LibraryNameList(const NameList& list);
  LibraryNameList(const LibraryNameList&) = delete;
  LibraryNameList& operator=(const LibraryNameList&) = delete;
  UnzipNameList* Pointer() { return &list_; }
  void CopyBack(NameList& list) const;

 private:
  std::array<LibraryText, UNZIP_NAME_LIST_LENGTH> names_;
  UnzipNameList list_{};
};

class LibraryVersionRecord {
 public:
  explicit LibraryVersionRecord(const VersionRecord& record);
  UnzipVersionRecord* Pointer() { return &record_; }
  void CopyBack(VersionRecord& record) const;

 private:
  UnzipVersionRecord record_{};
};

}  // namespace nimbal
