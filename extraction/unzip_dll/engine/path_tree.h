#pragma once
// Paths below one folder, each name stored once under its parent. A path
// of N names costs N nodes: kept as whole strings, its N prefixes would
// cost N*N/2 bytes, and an archive of deep names would need gigabytes to
// be planned.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/name_pattern.h"

namespace unzip {

using PathNode = uint32_t;
inline constexpr PathNode kTopNode = 0;  // the folder the paths are relative to

// `Value` is what a user keeps per path; default-made with the node.
template <typename Value>
class PathTree {
 public:
  // `fold_case`: names differing only in case are one node, known by the
  // spelling that made it.
  explicit PathTree(bool fold_case) : fold_(fold_case) { nodes_.push_back(Node{kTopNode, {}, {}}); }
  PathTree(const PathTree&) = delete;
  PathTree& operator=(const PathTree&) = delete;

  // The node of `name` under `parent`, made if missing.
  PathNode Child(PathNode parent, std::string_view name) {
    std::string key = KeyOf(name);
    if (auto it = children_.find(ChildKey{parent, key}); it != children_.end()) return it->second;
    PathNode made = static_cast<PathNode>(nodes_.size());
    nodes_.push_back(Node{parent, std::string(name), {}});
    children_.emplace(ChildKey{parent, std::move(key)}, made);
    return made;
  }

  std::optional<PathNode> Find(PathNode parent, std::string_view name) const {
    auto it = children_.find(ChildKey{parent, KeyOf(name)});
    if (it == children_.end()) return std::nullopt;
    return it->second;
  }

  PathNode Parent(PathNode node) const { return nodes_[node].parent; }
  const std::string& Name(PathNode node) const { return nodes_[node].name; }
  Value& operator[](PathNode node) { return nodes_[node].value; }
  const Value& operator[](PathNode node) const { return nodes_[node].value; }
  std::size_t size() const { return nodes_.size(); }

  // The names from the top down to `node`, joined by '/'; "" for the top.
  // Costs the path's length: for messages and single paths, never per
  // prefix of a path.
  std::string Path(PathNode node) const { return PathBelow(kTopNode, node); }
  // The same, relative to `ancestor`.
  std::string PathBelow(PathNode ancestor, PathNode node) const {
    std::size_t length = 0;
    for (PathNode n = node; n != ancestor; n = Parent(n)) length += Name(n).size() + 1;
    std::string path(length == 0 ? 0 : length - 1, '/');
    std::size_t end = path.size();
    for (PathNode n = node; n != ancestor; n = Parent(n)) {
      const std::string& name = Name(n);
      end -= name.size();
      path.replace(end, name.size(), name);
      if (end > 0) --end;
    }
    return path;
  }

 private:
  struct Node {
    PathNode parent;
    std::string name;
    Value value;
  };
  struct ChildKey {
    PathNode parent;
    std::string name;
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildHash {
    std::size_t operator()(const ChildKey& key) const {
      return std::hash<std::string_view>()(key.name) * 31 + key.parent;
    }
  };

  std::string KeyOf(std::string_view name) const {
    return fold_ ? FoldCase(name) : std::string(name);
  }

  bool fold_;
  std::deque<Node> nodes_;
  std::unordered_map<ChildKey, PathNode, ChildHash> children_;
};

}  // namespace unzip
