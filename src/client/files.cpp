#include "client/files.h"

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

// Finds a child by its segment while the tree is built. Siblings never share a Path, so any
// way of finding the one equal child gives the same node as a scan in order. Songs come
// grouped by directory, so the last child usually matches; most directories hold a handful
// of entries, where a scan beats hashing; a directory that grows past kScanLimit children
// gets a hash index of its own. The views in an index point into the children's own Path
// strings, which never move.
class ChildFinder {
 public:
  FileNode* Find(FileNode& parent, std::string_view segment) {
    auto& children = parent.Children;
    if (children.empty()) return nullptr;
    if (children.back()->Path == segment) return children.back().get();
    if (children.size() <= kScanLimit) {
      for (const auto& child : children)
        if (child->Path == segment) return child.get();
      return nullptr;
    }
    auto& index = IndexOf(parent);
    auto it = index.find(segment);
    return it == index.end() ? nullptr : it->second;
  }

  FileNode& Add(FileNode& parent, std::string_view segment, std::string_view title) {
    FileNode& child = parent.AddChildren(segment, title);
    if (parent.Children.size() > kScanLimit + 1) IndexOf(parent).emplace(child.Path, &child);
    return child;
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  using Index = std::unordered_map<std::string_view, FileNode*>;

  // The parent's index, made from its children on first use.
  Index& IndexOf(FileNode& parent) {
    auto [it, made] = indexes_.try_emplace(&parent);
    if (made) {
      it->second.reserve(parent.Children.size() * 2);
      for (const auto& child : parent.Children) it->second.emplace(child->Path, child.get());
    }
    return it->second;
  }

  std::unordered_map<const FileNode*, Index> indexes_;
};

}  // namespace

std::unique_ptr<FileNode> GenerateDirectoryTree(const mpd::Reply& listing) {
  auto root = std::make_unique<FileNode>();
  ChildFinder finder;
  for (const mpd::Attributes& entry : listing) {
    const std::string_view file = entry.Get("file");
    const std::string_view title = entry.Get("Title");
    FileNode* current = root.get();
    std::size_t start = 0;
    while (true) {
      // Empty segments are kept: "a//b" has an empty middle segment.
      const std::size_t slash = file.find('/', start);
      const std::string_view segment = file.substr(
          start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      FileNode* next = finder.Find(*current, segment);
      current = next ? next : &finder.Add(*current, segment, title);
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
