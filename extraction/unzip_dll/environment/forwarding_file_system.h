/*
 * Passes calls on files and file systems unchanged to a wrapped object and hands its results back
 * as they come. A file wrapper owns what it wraps, while a file system wrapper only borrows it.
 * The two are not tied together: CreateNew returns the wrapped system's own file, so a wrapper
 * that watches writes must override CreateNew too and put that file inside its own ForwardingFile.
 */
#pragma once
// Bases for wrappers of a file system (a test that fails the N-th change,
// a fuzzer that watches where changes land): every call goes on to the
// wrapped one, so that a wrapper overrides only what it watches.
#include <memory>
#include <utility>

#include "environment/file_system.h"

namespace unzip {

class ForwardingFile : public WritableFile {
 public:
  // Must not be null: the calls below dereference it without a test.
  explicit ForwardingFile(std::unique_ptr<WritableFile> inner) : inner_(std::move(inner)) {}

  Status Write(const uint8_t* data, std::size_t size) override { return inner_->Write(data, size); }
  Status SetModified(int64_t modified) override { return inner_->SetModified(modified); }
  Status Sync() override { return inner_->Sync(); }
  Status Close() override { return inner_->Close(); }
  // Bytes stored through the returned span never pass through Write, so a wrapper that counts or
  // checks writes has to override this as well.
  Result<std::span<uint8_t>> MapForWriting(uint64_t size) override {
    return inner_->MapForWriting(size);
  }

 protected:
  WritableFile& inner() { return *inner_; }

 private:
  std::unique_ptr<WritableFile> inner_;
};

class ForwardingFileSystem : public FileSystem {
 public:
  // Kept by reference, so the wrapped system must outlive this one.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  Result<std::unique_ptr<InputFile>> OpenToRead(const std::string& path) override {
    return inner_.OpenToRead(path);
  }
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    return inner_.CreateNew(path);
  }
  Result<std::string> ReadSmallFile(const std::string& path) override {
    return inner_.ReadSmallFile(path);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  Status RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  Status RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
  Status MakeFolder(const std::string& path) override { return inner_.MakeFolder(path); }
  Status MakeSymlink(const std::string& target, const std::string& path) override {
    return inner_.MakeSymlink(target, path);
  }
  Status SetExecutable(const std::string& path) override { return inner_.SetExecutable(path); }
  Result<FileInfo> Stat(const std::string& path) override { return inner_.Stat(path); }
  Result<uint64_t> FreeSpace(const std::string& path) override { return inner_.FreeSpace(path); }
  Result<std::vector<std::string>> List(const std::string& path) override {
    return inner_.List(path);
  }
  // Goes to the wrapped system's RemoveLater, so an override of RemoveFile in the wrapper does not
  // see it.
  Status RemoveLater(const std::string& path) override { return inner_.RemoveLater(path); }
  const HostRules& Rules() const override { return inner_.Rules(); }
  // Answers for the wrapped system only; a wrapper with state of its own, such as a counter, must
  // guard that state or override this.
  bool ThreadSafe() const override { return inner_.ThreadSafe(); }
  std::size_t LongestPath() const override { return inner_.LongestPath(); }
  std::size_t PathUnits(std::string_view utf8) const override { return inner_.PathUnits(utf8); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace unzip
