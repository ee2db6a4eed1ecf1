#pragma once
// What can go wrong inside the library, by kind. Each kind maps to exactly
// one result code at the library's boundary; the message is French, short,
// ready for the user, and names the entry or file concerned.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "unzip32.h"

namespace unzip {

enum class ErrorKind {
  kArguments,       // null or inconsistent records from the caller
  kArchiveMissing,  // archive missing or unreadable
  kFormat,          // not a ZIP archive, or damaged
  kUnsupported,     // compression method or encryption we cannot read
  kPassword,        // wrong, missing or declined password
  kChecksum,        // CRC-32 or size mismatch
  kUnsafeEntry,     // entry refused for its name or kind
  kWrite,           // write error or disk full
  kFileInUse,       // a file to replace is locked
  kAborted,         // a callback asked to stop
  kInternal,        // out of memory, or a bug
};

constexpr int32_t ResultCode(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kArguments:
      return UNZIP_ERROR_ARGUMENTS;
    case ErrorKind::kArchiveMissing:
      return UNZIP_ERROR_ARCHIVE_MISSING;
    case ErrorKind::kFormat:
      return UNZIP_ERROR_FORMAT;
    case ErrorKind::kUnsupported:
      return UNZIP_ERROR_UNSUPPORTED;
    case ErrorKind::kPassword:
      return UNZIP_ERROR_PASSWORD;
    case ErrorKind::kChecksum:
      return UNZIP_ERROR_CHECKSUM;
    case ErrorKind::kUnsafeEntry:
      return UNZIP_ERROR_UNSAFE_ENTRY;
    case ErrorKind::kWrite:
      return UNZIP_ERROR_WRITE;
    case ErrorKind::kFileInUse:
      return UNZIP_ERROR_FILE_IN_USE;
    case ErrorKind::kAborted:
      return UNZIP_ERROR_ABORTED;
    case ErrorKind::kInternal:
      return UNZIP_ERROR_INTERNAL;
  }
  return UNZIP_ERROR_INTERNAL;
}

struct Error {
  ErrorKind kind;
  std::string message;  // UTF-8, French, without line end
  // The cause in depth (a decoder's reason, say), French too, shown in a
  // verbose run after the message; often empty.
  std::string detail = {};
};

// A value or an Error; [[nodiscard]] so that no failure is dropped.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& value() const& { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// For operations that return nothing but may fail.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}
  static Status Ok() { return Status(); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_{ErrorKind::kInternal, {}};
  bool failed_ = false;
};

}  // namespace unzip
