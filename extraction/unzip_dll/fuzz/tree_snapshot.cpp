/*
 * Turns a folder tree into a map of descriptions that can be compared as a whole, and checks where
 * its links lead. Both walks leave linked folders unentered, the recursive iterator's default, and
 * Describe reads the status of the link itself, so what lies behind a link never enters the
 * snapshot.
 */
#include "fuzz/tree_snapshot.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "fuzz/fuzz_support.h"

namespace unzip::fuzz {
namespace {

namespace fs = std::filesystem;

std::string Describe(const fs::directory_entry& item) {
  auto status = item.symlink_status();
  if (fs::is_symlink(status)) return "link " + fs::read_symlink(item.path()).string();
  if (fs::is_directory(status)) return "folder";
  if (!fs::is_regular_file(status)) return "other";
  std::ifstream in(item.path(), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto time = fs::last_write_time(item.path()).time_since_epoch().count();
  return "file " + std::to_string(time) + " " + content;
}

// Whether `path` is `folder` or lies under it, by components.
bool Within(const fs::path& path, const fs::path& folder) {
  // The range stops at the shorter path, and whole components are compared: /a/bc is not within
  // /a/b.
  auto [mismatch, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return mismatch == folder.end();
}

}  // namespace

Tree Snapshot(const fs::path& root, const fs::path& skip) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (!skip.empty() && it->path() == skip) {
      // Without this the walk would still enter the skipped folder and record what it holds.
      it.disable_recursion_pending();
      continue;
    }
    tree[fs::relative(it->path(), root).generic_string()] = Describe(*it);
  }
  return tree;
}

void CheckLinksInside(const fs::path& root) {
  // The root is resolved as well, or a root reached through a link would not match the resolved
  // targets.
  const fs::path inside = fs::weakly_canonical(root);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_symlink()) continue;
    std::error_code loop;  // links that lead to each other lead nowhere
    fs::path leads_to = fs::weakly_canonical(item.path(), loop);
    if (loop) continue;
    Check(Within(leads_to, inside),
          "a link written in the destination leads outside it: " + item.path().string());
  }
}

}  // namespace unzip::fuzz
