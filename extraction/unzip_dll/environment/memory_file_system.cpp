/*
 * Keeps a tree of nodes under one root and answers file system calls by splitting a path into
 * names and walking down from that root. Public calls that touch the tree take the mutex; the
 * private helpers rely on it being held and must not take it, as it is not recursive. New nodes go
 * through Add, which checks and names them, and nodes leave their folder through Detach. Open
 * output files write straight into their node under the same mutex, while files opened for reading
 * hold their own copy.
 */
#include "environment/memory_file_system.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "environment/file_errors.h"
#include "environment/os_error_words.h"
#include "environment/short_names.h"

namespace unzip {
namespace {

// Bytes of UTF-8 text above 127 may be negative as char, which tolower does not accept; hence the
// cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualFolded(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

// What a Windows program sees of a name it is given: trailing dots and
// spaces are dropped.
std::string_view Visible(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// The name is cut at its first dot, then loses trailing spaces: "NUL .txt" gives "nul " and then
// "nul", a device, while "console.txt" gives "console" and passes.
bool IsDevice(std::string_view name) {
  std::string base;
  for (char c : name.substr(0, name.find('.'))) base += Lower(c);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 22> kDevices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  return std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end();
}

Error NotFound(const std::string& path) {
  return {ErrorKind::kWrite, "Chemin introuvable : " + path};
}

class MemoryInputFile final : public InputFile {
 public:
  // The base is initialised before the member, so the size is taken before the bytes are moved
  // away.
  MemoryInputFile(std::string bytes, const std::string& path)
      : InputFile(bytes.size(), PathFromText(path)), bytes_(std::move(bytes)) {}

  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    // Also keeps the subtraction below from wrapping round.
    if (offset >= bytes_.size()) return size_t{0};
    size_t count = static_cast<size_t>(std::min<uint64_t>(out.size(), bytes_.size() - offset));
    std::copy_n(bytes_.data() + offset, count, out.data());
    return count;
  }

 private:
  std::string bytes_;
};

}  // namespace

// A folder owns its children through pointers, so a node keeps its address when the list grows or
// the node moves to another folder. The defaults make the root: a folder without a name.
struct MemoryFileSystem::Node {
  FileKind kind = FileKind::kDirectory;
  std::string name;
  std::string short_name;
  std::string data;  // a file's bytes, a link's target
  int64_t modified = 0;
  bool executable = false;
  std::vector<std::unique_ptr<Node>> children;
};

// Refers to its node rather than to the path, so after a Rename further writes land in the file
// under its new name. The path is kept for messages only. The file system must outlive the handle.
class MemoryFileSystem::File final : public WritableFile {
 public:
  File(MemoryFileSystem& owner, Node& node, std::string path)
      : owner_(owner), node_(node), path_(std::move(path)) {}

  // Appends; there is no position to seek. The lock is the owner's, since Stat, Snapshot and
  // others read the same bytes.
  Status Write(const uint8_t* data, std::size_t size) override {
    std::lock_guard lock(owner_.mutex_);
    if (closed_) return Error{ErrorKind::kInternal, "Fichier déjà fermé : " + path_};
    node_.data.append(reinterpret_cast<const char*>(data), size);
    return Status::Ok();
  }
  Status SetModified(int64_t modified) override {
    std::lock_guard lock(owner_.mutex_);
    node_.modified = modified;
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  // Closing twice succeeds. Write alone looks at the flag, so the time can still be set
  // afterwards.
  Status Close() override {
    closed_ = true;
    return Status::Ok();
  }

 private:
  MemoryFileSystem& owner_;
  Node& node_;
  std::string path_;
  bool closed_ = false;
};

MemoryFileSystem::MemoryFileSystem(const HostRules& rules, uint64_t free_space)
    : rules_(rules), free_space_(free_space), root_(std::make_unique<Node>()) {}

MemoryFileSystem::~MemoryFileSystem() = default;

// Gives the names along a path, without empty ones or ".": "/a/./b/../c" gives "a", "c". With
// POSIX rules a backslash is an ordinary character, so "a\b" is one name.
std::vector<std::string> MemoryFileSystem::Split(std::string_view path) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the last character, so that the end of the path closes the last name.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    bool separator =
        i == path.size() || path[i] == '/' || (rules_.backslash_separates && path[i] == '\\');
    if (!separator) continue;
    std::string_view part = path.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty())
      parts.pop_back();
    else
      parts.emplace_back(part);
  }
  return parts;
}

// Only the asked name is trimmed, because Name already trimmed the kept one: with Windows rules
// "A.TXT." finds "a.txt".
bool MemoryFileSystem::SameName(std::string_view kept, std::string_view asked) const {
  if (!rules_.windows_names) return kept == asked;
  return EqualFolded(kept, Visible(asked));
}

MemoryFileSystem::Node* MemoryFileSystem::Child(Node& folder, std::string_view name) const {
  // The alias is compared only when there is one. A folder's names and aliases share one space, so
  // a new file cannot take a neighbour's alias as its name.
  for (const std::unique_ptr<Node>& child : folder.children)
    if (SameName(child->name, name) ||
        (!child->short_name.empty() && EqualFolded(child->short_name, name)))
      return child.get();
  return nullptr;
}

// Links are never followed: the engine must not write through one.
MemoryFileSystem::Node* MemoryFileSystem::Find(const std::vector<std::string>& parts,
                                               std::size_t count) const {
  // A count below the full length looks up a folder on the way: 0 gives the root, one less than
  // the length gives the parent.
  Node* node = root_.get();
  for (std::size_t i = 0; i < count; ++i) {
    // Tested before each step down, so a file or link may end the path but not stand in the middle
    // of it.
    if (node->kind != FileKind::kDirectory) return nullptr;
    node = Child(*node, parts[i]);
    if (node == nullptr) return nullptr;
  }
  return node;
}

MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) const {
  std::vector<std::string> parts = Split(path);
  return Find(parts, parts.size());
}

Result<MemoryFileSystem::Node*> MemoryFileSystem::FolderOf(const std::string& path) const {
  std::vector<std::string> parts = Split(path);
  // The path names the root, which has no parent. Refusing it here lets callers take the last name
  // of the split path without a test.
  if (parts.empty()) return Error{ErrorKind::kWrite, "Existe déjà : " + path};
  Node* folder = Find(parts, parts.size() - 1);
  if (folder == nullptr || folder->kind != FileKind::kDirectory) return NotFound(path);
  return folder;
}

// A drive ("C:") is taken as the root's folder.
Status MemoryFileSystem::CheckNewName(const std::string& path, const Node& folder,
                                      std::string_view name) const {
  // Without the exemption for the root, the colon of "C:" would be refused below.
  if (!rules_.windows_names || &folder == root_.get()) return Status::Ok();
  // A name such as "..." is trimmed to nothing, which leaves no name to keep.
  if (Visible(name).empty() || IsDevice(name) ||
      name.find_first_of("<>:\"|?*") != std::string_view::npos)
    return Error{ErrorKind::kWrite, "Nom de fichier invalide pour Windows : " + path};
  return Status::Ok();
}

void MemoryFileSystem::Name(Node& folder, Node& node, std::string_view name) const {
  node.name = rules_.windows_names ? std::string(Visible(name)) : std::string(name);
  // Cleared first, as a node renamed in place is still in the folder and its old alias would
  // otherwise count as taken.
  node.short_name.clear();
  if (!rules_.windows_names || !NeedsShortName(node.name)) return;
  // Tries aliases until one is free: if a neighbour answers to the one for n = 1, n = 2 is tried.
  // An alias that leads back to the node itself is no clash.
  for (int n = 1;; ++n) {
    std::string alias = ShortName(node.name, n);
    Node* taken = Child(folder, alias);
    if (taken == nullptr || taken == &node) {
      node.short_name = alias;
      return;
    }
  }
}

// Puts a new empty node in an existing folder; missing parents are not made. All checks come
// before the change, so a failure leaves the tree as it was.
Result<MemoryFileSystem::Node*> MemoryFileSystem::Add(const std::string& path, FileKind kind) {
  Result<Node*> folder = FolderOf(path);
  if (!folder) return folder.error();
  std::string name = Split(path).back();
  if (Status s = CheckNewName(path, **folder, name); !s) return s.error();
  // Follows the host's rules: with Windows ones, a name differing only in case, or equal to an
  // alias, already exists.
  if (Child(**folder, name) != nullptr) return FileError(FileFault::kExists, path, 0);
  auto node = std::make_unique<Node>();
  node->kind = kind;
  Name(**folder, *node, name);
  // Taken before ownership moves to the folder; the address stays the same.
  Node* added = node.get();
  (*folder)->children.push_back(std::move(node));
  return added;
}

// Takes a node out of its folder with everything under it; dropping the result destroys them. The
// path must name an existing node other than the root, as nothing is tested here.
std::unique_ptr<MemoryFileSystem::Node> MemoryFileSystem::Detach(const std::string& path) {
  std::vector<std::string> parts = Split(path);
  Node* folder = Find(parts, parts.size() - 1);
  Node* node = Child(*folder, parts.back());
  auto at =
      std::find_if(folder->children.begin(), folder->children.end(),
                   [node](const std::unique_ptr<Node>& child) { return child.get() == node; });
  std::unique_ptr<Node> detached = std::move(*at);
  folder->children.erase(at);
  return detached;
}

Result<std::unique_ptr<InputFile>> MemoryFileSystem::OpenToRead(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr || node->kind != FileKind::kFile)
    return ArchiveError("Impossible d'ouvrir l'archive", path, "fichier introuvable");
  return std::unique_ptr<InputFile>(std::make_unique<MemoryInputFile>(node->data, path));
}

Result<std::unique_ptr<WritableFile>> MemoryFileSystem::CreateNew(const std::string& path) {
  std::lock_guard lock(mutex_);
  Result<Node*> node = Add(path, FileKind::kFile);
  if (!node) return node.error();
  return std::unique_ptr<WritableFile>(std::make_unique<File>(*this, **node, path));
}

Result<std::string> MemoryFileSystem::ReadSmallFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return NotFound(path);
  if (node->kind != FileKind::kFile) return FileError(FileFault::kAccessDenied, path, 0);
  return node->data;
}

// Moves a node without copying its data. Both removals come after the last check, so a refused
// rename changes nothing.
Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  Node* moved = Find(from);
  if (moved == nullptr) return NotFound(from);
  Result<Node*> folder = FolderOf(to);
  if (!folder) return folder.error();
  std::string name = Split(to).back();
  if (Status s = CheckNewName(to, **folder, name); !s) return s;
  Node* replaced = Child(**folder, name);
  // Must come before the removal of what is replaced, which would here destroy the moved file
  // itself. Renaming "a.txt" to "A.TXT" with Windows rules changes just the kept name and alias.
  if (replaced == moved) {  // the same file, by another case or its alias
    Name(**folder, *moved, name);
    return Status::Ok();
  }
  // A folder in the way is refused even when empty; a file or a link is replaced.
  if (replaced != nullptr && replaced->kind == FileKind::kDirectory)
    return FileError(FileFault::kNotEmpty, to, 0);
  std::vector<std::string> parts = Split(to);
  // Walks the folders above the new place. Moving "a" to "a/b/c" meets "a" at depth 1; carried
  // out, it would cut the subtree off from the root. Depth 0 is the root, which therefore cannot
  // be moved, as Detach requires.
  for (std::size_t depth = 0; depth < parts.size(); ++depth)  // not into itself
    if (Find(parts, depth) == moved) return FileError(FileFault::kAccessDenied, to, 0);
  if (replaced != nullptr) Detach(to);
  std::unique_ptr<Node> node = Detach(from);
  // The alias is chosen anew, among the neighbours in the new folder.
  Name(**folder, *node, name);
  (*folder)->children.push_back(std::move(node));
  return Status::Ok();
}

Status MemoryFileSystem::RemoveFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return NotFound(path);
  // A link is removed itself, whatever its target.
  if (node->kind == FileKind::kDirectory) return FileError(FileFault::kAccessDenied, path, 0);
  Detach(path);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return NotFound(path);
  // The root is refused because it has no parent to be detached from.
  if (node->kind != FileKind::kDirectory || node == root_.get())
    return FileError(FileFault::kAccessDenied, path, 0);
  if (!node->children.empty()) return FileError(FileFault::kNotEmpty, path, 0);
  Detach(path);
  return Status::Ok();
}

Status MemoryFileSystem::MakeFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  Result<Node*> node = Add(path, FileKind::kDirectory);
  if (!node) return node.error();
  return Status::Ok();
}

Status MemoryFileSystem::MakeSymlink(const std::string& target, const std::string& path) {
  // Needs no lock, the rules being constant.
  if (!rules_.makes_links)
    return Error{ErrorKind::kUnsupported, "Liens symboliques non pris en charge : " + path};
  std::lock_guard lock(mutex_);
  Result<Node*> node = Add(path, FileKind::kLink);
  if (!node) return node.error();
  (*node)->data = target;
  return Status::Ok();
}

Status MemoryFileSystem::SetExecutable(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return NotFound(path);
  // Where the rules keep no such bit, or the path names a folder or a link, nothing changes and
  // the call still succeeds.
  if (rules_.keeps_exec_bit && node->kind == FileKind::kFile) node->executable = true;
  return Status::Ok();
}

Result<FileInfo> MemoryFileSystem::Stat(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  // A missing path is not an error here: the answer is a default FileInfo.
  if (node == nullptr) return FileInfo{};
  FileInfo info;
  info.kind = node->kind;
  // A link reports 0, not the length of its target text.
  info.size = node->kind == FileKind::kFile ? node->data.size() : 0;
  info.modified = node->modified;
  return info;
}

// The figure given at construction; writing files does not lower it.
Result<uint64_t> MemoryFileSystem::FreeSpace(const std::string&) { return free_space_; }

Result<std::vector<std::string>> MemoryFileSystem::List(const std::string& path) {
  std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr || node->kind != FileKind::kDirectory) return NotFound(path);
  std::vector<std::string> names;
  for (const std::unique_ptr<Node>& child : node->children) names.push_back(child->name);
  return names;
}

// Removes at once. RemoveFile takes the mutex, so taking it here as well would deadlock.
Status MemoryFileSystem::RemoveLater(const std::string& path) { return RemoveFile(path); }

std::map<std::string, std::string> MemoryFileSystem::Snapshot(const std::string& root) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> tree;
  struct Pending {
    const Node* node;
    std::string relative;
  };
  const Node* top = Find(root);
  // A missing root gives an empty map, as does an empty folder.
  if (top == nullptr) return tree;
  std::vector<Pending> pending{{top, ""}};
  while (!pending.empty()) {
    // Copied, because the pop below destroys the element and later pushes may move the others.
    Pending at = pending.back();
    pending.pop_back();
    for (const std::unique_ptr<Node>& child : at.node->children) {
      std::string relative = at.relative.empty() ? child->name : at.relative + "/" + child->name;
      if (child->kind == FileKind::kDirectory) {
        tree[relative] = "<dir>";
        // Folders wait on this list instead of being entered by recursion; the map sorts the
        // paths, so the order of visits does not show.
        pending.push_back({child.get(), relative});
      } else if (child->kind == FileKind::kLink) {
        tree[relative] = "<link>" + child->data;
      } else {
        tree[relative] = child->data + (child->executable ? "+x" : "");
      }
    }
  }
  return tree;
}

std::string MemoryFileSystem::ShortNameOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Node* node = Find(path);
  // A path that does not exist gives "" too, just like a name without an alias.
  return node == nullptr ? "" : node->short_name;
}

}  // namespace unzip
