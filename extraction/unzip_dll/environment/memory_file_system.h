#pragma once
// A file system held in memory, under either rule set, so that a whole
// extraction runs as it would on that host: with Windows rules, names
// differing in case are one file, trailing dots and spaces are dropped
// ("a." is "a"), device names (CON, AUX, NUL...) cannot be made, and a long
// name is also reached by its 8.3 alias ("PROGRA~1"). Case is folded for
// ASCII letters only. Paths are read from an implicit root, any first
// component ("/", "C:") being a folder like the others.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "environment/file_system.h"

namespace unzip {

class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(const HostRules& rules, uint64_t free_space = uint64_t{1} << 40);
  ~MemoryFileSystem() override;

  // A copy of the file as it is now: the archive does not change under a run.
  Result<std::unique_ptr<InputFile>> OpenToRead(const std::string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override;
  Result<std::string> ReadSmallFile(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status MakeSymlink(const std::string& target, const std::string& path) override;
  Status SetExecutable(const std::string& path) override;
  Result<FileInfo> Stat(const std::string& path) override;
  Result<uint64_t> FreeSpace(const std::string& path) override;
  Result<std::vector<std::string>> List(const std::string& path) override;
  Status RemoveLater(const std::string& path) override;
  const HostRules& Rules() const override { return rules_; }
  bool ThreadSafe() const override { return true; }

  // Everything under `root`: relative path (names as kept) → a file's
  // bytes, "<dir>" for a folder, "<link>target" for a link; "+x" ends an
  // executable file's bytes.
  std::map<std::string, std::string> Snapshot(const std::string& root) const;
  // The alias the folder gave `path`'s last name, "" when none.
  std::string ShortNameOf(const std::string& path) const;

 private:
  struct Node;
  class File;

  std::vector<std::string> Split(std::string_view path) const;
  bool SameName(std::string_view kept, std::string_view asked) const;
  Node* Child(Node& folder, std::string_view name) const;
  Node* Find(const std::vector<std::string>& parts, std::size_t count) const;
  Node* Find(const std::string& path) const;
  Result<Node*> FolderOf(const std::string& path) const;
  Status CheckNewName(const std::string& path, const Node& folder, std::string_view name) const;
  Result<Node*> Add(const std::string& path, FileKind kind);
  std::unique_ptr<Node> Detach(const std::string& path);
  void Name(Node& folder, Node& node, std::string_view name) const;

  const HostRules rules_;
  const uint64_t free_space_;
  mutable std::mutex mutex_;
  std::unique_ptr<Node> root_;
};

}  // namespace unzip
