#include "fuzz/checked_file_system.h"

#include <algorithm>

#include "fuzz/fuzz_support.h"

namespace unzip::fuzz {

namespace fs = std::filesystem;

CheckedFileSystem::CheckedFileSystem(const fs::path& destination)
    : system_(SystemFileSystem()), destination_(fs::weakly_canonical(destination)) {}

void CheckedFileSystem::CheckInside(const std::string& path, bool may_be_root) const {
  fs::path written = fs::path(path).lexically_normal();
  if (written.filename().empty()) written = written.parent_path();  // "dir/"
  fs::path folder = fs::weakly_canonical(written.parent_path());
  if (may_be_root && folder / written.filename() == destination_) return;
  auto [mismatch, ignored] =
      std::mismatch(destination_.begin(), destination_.end(), folder.begin(), folder.end());
  Check(mismatch == destination_.end() && written.filename() != "..",
        "a change outside the destination: " + path);
}

Result<std::unique_ptr<WritableFile>> CheckedFileSystem::CreateNew(const std::string& path) {
  CheckInside(path);
  return system_.CreateNew(path);
}

Result<std::string> CheckedFileSystem::ReadSmallFile(const std::string& path) {
  return system_.ReadSmallFile(path);
}

Status CheckedFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckInside(from);
  CheckInside(to);
  return system_.Rename(from, to);
}

Status CheckedFileSystem::RemoveFile(const std::string& path) {
  CheckInside(path);
  return system_.RemoveFile(path);
}

Status CheckedFileSystem::RemoveFolder(const std::string& path) {
  CheckInside(path);
  return system_.RemoveFolder(path);
}

Status CheckedFileSystem::MakeFolder(const std::string& path) {
  CheckInside(path, true);
  return system_.MakeFolder(path);
}

Status CheckedFileSystem::MakeSymlink(const std::string& target, const std::string& path) {
  CheckInside(path);
  return system_.MakeSymlink(target, path);
}

Status CheckedFileSystem::SetExecutable(const std::string& path) {
  CheckInside(path);
  return system_.SetExecutable(path);
}

Result<FileInfo> CheckedFileSystem::Stat(const std::string& path) { return system_.Stat(path); }

Result<uint64_t> CheckedFileSystem::FreeSpace(const std::string& path) {
  return system_.FreeSpace(path);
}

Result<std::vector<std::string>> CheckedFileSystem::List(const std::string& path) {
  return system_.List(path);
}

Status CheckedFileSystem::RemoveLater(const std::string& path) {
  CheckInside(path);
  return system_.RemoveLater(path);
}

}  // namespace unzip::fuzz
