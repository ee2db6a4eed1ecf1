// Windows side of the file system seam: wide calls on long-path names,
// reparse points never followed, a short bounded retry while a virus
// scanner or an indexer holds a file we just wrote.
#include <windows.h>

#include "environment/file_errors.h"
#include "environment/file_system.h"
#include "environment/long_path_windows.h"
#include "environment/os_error_words.h"
#include "environment/unique_handle_windows.h"
#include "environment/wide_text_windows.h"

namespace unzip {
namespace {

// Retrying tries at 0, 50, 100 and so on up to 2000 ms of waiting: at most 41 attempts with 40
// sleeps between them.
constexpr int kRetryMilliseconds = 2000;
constexpr int kRetryStep = 50;
// FILETIME counts 100 ns ticks from 1601-01-01 UTC; this is its value at 1970-01-01. SetModified
// adds it and Stat subtracts it.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

Error WindowsError(const std::string& path, DWORD code) {
  return OsFileError(static_cast<long>(code), path);
}

// Must come straight after the call that failed, as a later system call may replace the code.
// Functions that return a Result take the Error out of it with error().
Status LastError(const std::string& path) { return WindowsError(path, GetLastError()); }

// UTF-16 units of a UTF-8 text: one per sequence, two for those beyond
// the basic plane.
std::size_t Utf16Units(std::string_view utf8) {
  // Continuation bytes (10xxxxxx) add nothing, and a lead byte of 0xf0 or more counts twice for
  // its surrogate pair. "a€😀" is 1 + 3 + 4 bytes and gives 1 + 1 + 2 = 4 units. The cast matters
  // because char may be signed, and 0xf0 would then compare as negative.
  std::size_t units = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0) != 0x80) ++units;
    if (byte >= 0xf0) ++units;
  }
  return units;
}

// Access denied is in the list because Windows also answers it for a file whose deletion is still
// pending. The price is that a refusal that lasts is reported only after the full wait.
bool Transient(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

// Runs `operation` until it succeeds, fails for good, or time is up.
template <typename Operation>
Status Retrying(const std::string& path, Operation operation) {
  // The operation may run many times, so it must be repeatable and must leave its failure code for
  // GetLastError. A code that is not transient, such as a missing file, ends the loop at the first
  // attempt.
  for (int waited = 0;; waited += kRetryStep) {
    if (operation()) return Status::Ok();
    DWORD code = GetLastError();
    if (!Transient(code) || waited >= kRetryMilliseconds) return WindowsError(path, code);
    Sleep(kRetryStep);
  }
}

// MapForWriting is not overridden, so it returns the empty span of the base class and content
// arrives through Write.
class WindowsFile final : public WritableFile {
 public:
  WindowsFile(UniqueHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  Status Write(const uint8_t* data, std::size_t size) override {
    while (size > 0) {
      // WriteFile takes a 32-bit length, so a larger size would be cut short by the cast. Pieces
      // of at most 1 GiB avoid that: 2.5 GiB goes out as 1, 1 and 0.5.
      DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle_.get(), data, piece, &written, nullptr)) return LastError(path_);
      data += written;
      size -= written;
    }
    return Status::Ok();
  }
  Status SetModified(int64_t modified) override {
    // One second is 10,000,000 ticks. A time before 1601 would be negative and turn into a huge
    // date once split into unsigned halves, hence the floor at 0.
    int64_t ticks = modified * 10000000LL + kUnixEpochIn100ns;
    if (ticks < 0) ticks = 0;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The null pointers leave the creation and access times alone.
    if (SetFileTime(handle_.get(), nullptr, nullptr, &time)) return Status::Ok();
    return LastError(path_);
  }
  Status Sync() override {
    if (FlushFileBuffers(handle_.get())) return Status::Ok();
    return LastError(path_);
  }
  Status Close() override {
    if (handle_.Close()) return Status::Ok();
    return LastError(path_);
  }

 private:
  UniqueHandle handle_;
  std::string path_;
};

class WindowsFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<InputFile>> OpenToRead(const std::string& path) override {
    return InputFile::Open(PathFromText(path));
  }

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    // Converted once, outside the lambda, since the attempts may repeat. CREATE_NEW fails at once
    // on a name already taken, as that code is not transient. Sharing is for reading only: until
    // this handle is closed, renaming or removing the file meets a sharing violation and waits in
    // vain, so Close comes before Rename.
    std::wstring wide = LongPath(path);
    UniqueHandle file;
    Status opened = Retrying(path, [&] {
      file.reset(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
      return file.valid();
    });
    if (!opened) return opened.error();
    return std::unique_ptr<WritableFile>(std::make_unique<WindowsFile>(std::move(file), path));
  }

  Result<std::string> ReadSmallFile(const std::string& path) override {
    // The reparse flag opens a link itself instead of its target.
    UniqueHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return LastError(path).error();
    std::string text;
    char buffer[4096];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
        return LastError(path).error();
      // A successful read of zero bytes is the end of the file.
      if (got == 0) return text;
      text.append(buffer, got);
    }
  }

  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a slow
  // copy that could stop halfway. Errors name the target, not the source.
  Status Rename(const std::string& from, const std::string& to) override {
    std::wstring source = LongPath(from), target = LongPath(to);
    return Retrying(to, [&] {
      return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    });
  }

  Status RemoveFile(const std::string& path) override {
    std::wstring wide = LongPath(path);
    // A read-only file is removed too: it is ours to replace.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set and would pass the read-only test, so it is
    // ruled out first. The outcome of clearing the flag is not checked: if the file still cannot
    // be deleted, DeleteFileW below reports it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    return Retrying(path, [&] { return DeleteFileW(wide.c_str()) != 0; });
  }

  Status RemoveFolder(const std::string& path) override {
    std::wstring wide = LongPath(path);
    return Retrying(path, [&] { return RemoveDirectoryW(wide.c_str()) != 0; });
  }

  // One attempt, without Retrying; a folder that already exists is an error.
  Status MakeFolder(const std::string& path) override {
    if (CreateDirectoryW(LongPath(path).c_str(), nullptr)) return Status::Ok();
    return LastError(path);
  }

  // Refuses without touching the disk, so no link is ever made on this host.
  Status MakeSymlink(const std::string&, const std::string& path) override {
    return Error{ErrorKind::kUnsupported, "Liens symboliques non pris en charge : " + path};
  }

  // Windows has no execute permission bit to set, so the request succeeds with nothing done.
  Status SetExecutable(const std::string&) override { return Status::Ok(); }

  Result<FileInfo> Stat(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) {
      DWORD code = GetLastError();
      // A name the system calls invalid cannot belong to an entry, so it counts as missing like
      // the other two. Other codes stay errors.
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
          code == ERROR_INVALID_NAME)
        return FileInfo{};
      return WindowsError(path, code);
    }
    FileInfo info;
    // Tested before the directory flag, because a junction carries both and must not pass for a
    // real folder.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
      info.kind = FileKind::kLink;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      info.kind = FileKind::kDirectory;
    else
      info.kind = FileKind::kFile;
    // The high half counts units of 4 GiB: high 1 and low 0 make 4,294,967,296 bytes. Widening
    // before the shift keeps those bits.
    info.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    int64_t ticks = static_cast<int64_t>((uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                         data.ftLastWriteTime.dwLowDateTime);
    // The reverse of SetModified; the division drops fractions of a second.
    info.modified = (ticks - kUnixEpochIn100ns) / 10000000LL;
    return info;
  }

  Result<uint64_t> FreeSpace(const std::string& path) override {
    std::wstring folder = LongPath(path);
    // GetDiskFreeSpaceExW requires the closing backslash on a network share.
    if (folder.back() != L'\\') folder.push_back(L'\\');
    ULARGE_INTEGER available;
    // The first figure is what this user may still take, which a quota can make smaller than the
    // free space of the disk.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
      return LastError(path).error();
    return static_cast<uint64_t>(available.QuadPart);
  }

  Result<std::vector<std::string>> List(const std::string& path) override {
    WIN32_FIND_DATAW data;
    std::wstring pattern = LongPath(path);
    if (pattern.back() != L'\\') pattern.push_back(L'\\');
    // With "\*" the search returns what the folder holds; the bare path would describe the folder
    // itself. The first entry is already in data when this returns, hence the do loop.
    UniqueFindHandle find(FindFirstFileW((pattern + L"*").c_str(), &data));
    if (!find.valid()) return LastError(path).error();
    std::vector<std::string> names;
    do {
      std::string name = Narrow(data.cFileName);
      if (name != "." && name != "..") names.push_back(std::move(name));
    } while (FindNextFileW(find.get(), &data));
    // Any other end is a folder half listed, which must not pass for whole.
    if (DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) return WindowsError(path, code);
    return names;
  }

  // Needs the right to write the registry's pending renames; else the
  // next run into this folder tries again.
  Status RemoveLater(const std::string& path) override {
    // A null target with this flag means deletion at the next restart, so on success the file is
    // still there for now.
    if (MoveFileExW(LongPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
      return Status::Ok();
    return LastError(path);
  }

  const HostRules& Rules() const override { return kWindowsRules; }
  bool ThreadSafe() const override { return true; }
  // The long form's limit, less its "\\?\UNC\" prefix.
  std::size_t LongestPath() const override { return 32767 - 8; }
  // The limit of 32759 is in UTF-16 units, so bytes would overcount: "é" is two bytes but one
  // unit.
  std::size_t PathUnits(std::string_view utf8) const override { return Utf16Units(utf8); }
};

}  // namespace

// The one instance is built on first use and shared by all callers; it holds no state.
FileSystem& SystemFileSystem() {
  static WindowsFileSystem instance;
  return instance;
}

}  // namespace unzip
