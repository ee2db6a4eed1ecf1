/*
 * Converts the records between the program's wide text and the library's bytes, in both
 * directions. Each constructor builds the copy a call receives, and CopyBack reads that copy
 * afterwards. The pointers in a copy refer to strings held by the same object, so it must outlive
 * the call.
 */
#include "extraction/lib_zip_records.h"

#include <cstring>

#include "platform/ansi_text.h"

namespace nimbal {
namespace {

template <size_t kWidth>
void FixedTextTo(const std::array<wchar_t, kWidth>& from, char (&to)[kWidth]) {
  // Each character gives exactly one byte, '?' where it has no single-byte code, so later
  // characters keep their positions.
  for (size_t i = 0; i < kWidth; ++i) {
    to[i] = static_cast<char>(platform::SingleByteCode(from[i]).value_or('?'));
  }
}

template <size_t kWidth>
void FixedTextBack(const char (&from)[kWidth], std::array<wchar_t, kWidth>& to) {
  for (size_t i = 0; i < kWidth; ++i) {
    // Without the cast, a byte such as 0xE9 could arrive as -23 instead of 233 where char is
    // signed.
    to[i] = platform::CharacterOfByte(static_cast<unsigned char>(from[i]));
  }
}

// The version record's fields that need no conversion, either way.
template <typename From, typename To>
void CopyNumbers(const From& from, To& to) {
  to.length = from.length;
  to.flags = from.flags;
  to.library_version = from.library_version;
  to.format_version = from.format_version;
  to.interface_version = from.interface_version;
  to.windows_version = from.windows_version;
}

}  // namespace

LibraryText::LibraryText(const std::wstring& text) {
  if (!text.empty()) bytes_ = platform::ToLibraryText(text);
}

std::wstring TextBack(const char* pointer) {
  if (pointer == nullptr) return std::wstring();
  return platform::FromLibraryText(std::string_view(pointer, std::strlen(pointer)));
}

LibraryOptionRecord::LibraryOptionRecord(const OptionRecord& record)
    : zip_file_name_(record.ZipFileName), extract_dir_(record.ExtractDir), record_(record.slots) {
  // Addresses are taken only once both strings are in their final place, since a short string may
  // keep its characters inside itself.
  record_.ZipFileName = zip_file_name_.Pointer();
  record_.ExtractDir = extract_dir_.Pointer();
}

void LibraryOptionRecord::CopyBack(OptionRecord& record) const {
  record.ZipFileName = TextBack(record_.ZipFileName);
  record.ExtractDir = TextBack(record_.ExtractDir);
  record.slots = record_;
  // The copied slots still point into this object's strings, so they are nulled before those
  // strings are released.
  record.slots.ZipFileName = nullptr;
  record.slots.ExtractDir = nullptr;
}

LibraryNameList::LibraryNameList(const NameList& list) {
  for (size_t i = 0; i < names_.size(); ++i) {
    names_[i] = LibraryText(list.names[i]);
    list_.names[i] = names_[i].Pointer();
  }
}

void LibraryNameList::CopyBack(NameList& list) const {
  // Reads through the list's pointers rather than names_, so a pointer the library replaced is
  // followed.
  for (size_t i = 0; i < names_.size(); ++i) list.names[i] = TextBack(list_.names[i]);
}

LibraryVersionRecord::LibraryVersionRecord(const VersionRecord& record) {
  CopyNumbers(record, record_);
  FixedTextTo(record.beta_text, record_.beta_text);
  FixedTextTo(record.date_text, record_.date_text);
  FixedTextTo(record.zlib_text, record_.zlib_text);
}

void LibraryVersionRecord::CopyBack(VersionRecord& record) const {
  CopyNumbers(record_, record);
  FixedTextBack(record_.beta_text, record.beta_text);
  FixedTextBack(record_.date_text, record.date_text);
  FixedTextBack(record_.zlib_text, record.zlib_text);
}

}  // namespace nimbal
