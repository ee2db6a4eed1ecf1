/*
 * Guards the fuzzed extraction: each changing call below first checks that its path lies under the
 * destination, then forwards to the real file system.
 */
#include "fuzz/checked_file_system.h"

#include <algorithm>

#include "fuzz/fuzz_support.h"

namespace unzip::fuzz {

namespace fs = std::filesystem;

// Resolved once here, so that CheckInside compares it with folders resolved the same way.
CheckedFileSystem::CheckedFileSystem(const fs::path& destination)
    : ForwardingFileSystem(SystemFileSystem()), destination_(fs::weakly_canonical(destination)) {}

// Resolves the parent folder, symlinks included, but leaves the last name as written. The
// destination's components must then all begin the folder's: for /tmp/out, /tmp/out/a/b passes and
// /tmp/output/b fails, which a plain text prefix would let through.
void CheckedFileSystem::CheckInside(const std::string& path, bool may_be_root) const {
  fs::path written = fs::path(path).lexically_normal();
  if (written.filename().empty()) written = written.parent_path();  // "dir/"
  fs::path folder = fs::weakly_canonical(written.parent_path());
  // The root's own parent is outside the destination, so the test below would refuse it;
  // MakeFolder alone asks for this exception.
  if (may_be_root && folder / written.filename() == destination_) return;
  auto [mismatch, ignored] =
      std::mismatch(destination_.begin(), destination_.end(), folder.begin(), folder.end());
  Check(mismatch == destination_.end() && written.filename() != "..",
        "a change outside the destination: " + path);
}

Result<std::unique_ptr<WritableFile>> CheckedFileSystem::CreateNew(const std::string& path) {
  CheckInside(path);
  return inner().CreateNew(path);
}

Status CheckedFileSystem::Rename(const std::string& from, const std::string& to) {
  // A rename also changes the folder it takes the file from, so both ends are checked.
  CheckInside(from);
  CheckInside(to);
  return inner().Rename(from, to);
}

Status CheckedFileSystem::RemoveFile(const std::string& path) {
  CheckInside(path);
  return inner().RemoveFile(path);
}

Status CheckedFileSystem::RemoveFolder(const std::string& path) {
  CheckInside(path);
  return inner().RemoveFolder(path);
}

Status CheckedFileSystem::MakeFolder(const std::string& path) {
  CheckInside(path, true);
  return inner().MakeFolder(path);
}

Status CheckedFileSystem::MakeSymlink(const std::string& target, const std::string& path) {
  // Only the link's own place is checked, not its target; a later change below the link is judged
  // by where its folder resolves.
  CheckInside(path);
  return inner().MakeSymlink(target, path);
}

Status CheckedFileSystem::SetExecutable(const std::string& path) {
  CheckInside(path);
  return inner().SetExecutable(path);
}

Status CheckedFileSystem::RemoveLater(const std::string& path) {
  CheckInside(path);
  return inner().RemoveLater(path);
}

}  // namespace unzip::fuzz
