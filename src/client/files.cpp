#include "client/files.h"

#include <functional>
#include <unordered_map>
#include <utility>

namespace client {

FileNode& FileNode::AddChildren(std::string_view path, std::string_view title) {
  auto child = std::make_unique<FileNode>();
  child->Path = path;
  child->Parent = this;
  child->Title = title;
  // A node with an empty segment (the root, or a doubled "/") adds no separator.
  child->AbsolutePath.reserve(AbsolutePath.size() + 1 + path.size());
  child->AbsolutePath = AbsolutePath;
  if (!Path.empty()) child->AbsolutePath += '/';
  child->AbsolutePath += path;
  Children.push_back(std::move(child));
  return *Children.back();
}

namespace {

// Finds a child by (parent, segment) in constant time. Siblings never share a Path, so this
// gives the same node as a scan of the children in order. The segment views point into the
// children's own Path strings, which never move.
struct ChildKey {
  const FileNode* parent;
  std::string_view segment;
  bool operator==(const ChildKey&) const = default;
};

struct ChildKeyHash {
  std::size_t operator()(const ChildKey& k) const {
    const std::size_t h = std::hash<std::string_view>{}(k.segment);
    return h ^ (std::hash<const void*>{}(k.parent) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

}  // namespace

std::unique_ptr<FileNode> GenerateDirectoryTree(const mpd::Reply& listing) {
  auto root = std::make_unique<FileNode>();
  std::unordered_map<ChildKey, FileNode*, ChildKeyHash> index;
  index.reserve(listing.size() * 2);

  for (const mpd::Attributes& entry : listing) {
    const std::string_view file = entry.Get("file");
    const std::string_view title = entry.Get("Title");
    FileNode* current = root.get();
    std::size_t start = 0;
    while (true) {
      // Empty segments are kept: "a//b" has an empty middle segment.
      const std::size_t slash = file.find('/', start);
      const std::string_view segment =
          file.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                             : slash - start);
      if (auto it = index.find(ChildKey{current, segment}); it != index.end()) {
        current = it->second;
      } else {
        FileNode& child = current->AddChildren(segment, title);
        index.emplace(ChildKey{current, child.Path}, &child);
        current = &child;
      }
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
  }
  return root;
}

std::string_view FileNodes::String(std::size_t i) const {
  const FileNode& node = *nodes_[i];
  return node.IsDirectory() ? node.Path : node.Title;
}

}  // namespace client
