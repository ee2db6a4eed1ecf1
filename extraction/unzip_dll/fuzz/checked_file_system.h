#pragma once
// The system's file layer, watched: any change it is asked to make outside
// the destination (by its path, or through a link on the way) stops the
// run as a finding.
#include <filesystem>

#include "environment/forwarding_file_system.h"

namespace unzip::fuzz {

class CheckedFileSystem final : public ForwardingFileSystem {
 public:
  explicit CheckedFileSystem(const std::filesystem::path& destination);

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status MakeSymlink(const std::string& target, const std::string& path) override;
  Status SetExecutable(const std::string& path) override;
  Status RemoveLater(const std::string& path) override;
  // One thread, so that a finding is reproduced exactly.
  bool ThreadSafe() const override { return false; }

 private:
  // Aborts unless `path` lies under the destination (or is it, when
  // `may_be_root`), with no link on the way there.
  void CheckInside(const std::string& path, bool may_be_root = false) const;

  std::filesystem::path destination_;
};

}  // namespace unzip::fuzz
