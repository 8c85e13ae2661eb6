#include "client/files.h"

#include <unordered_map>
#include <utility>

namespace client {

FileNode& FileNode::AddChildren(std::string_view path, std::string_view title) {
  auto child = std::make_unique<FileNode>();
  child->path_ = path.data();
  child->pathSize_ = static_cast<std::uint32_t>(path.size());
  child->parent_ = this;
  child->title_ = title.data();
  child->titleSize_ = static_cast<std::uint32_t>(title.size());
  if (!children_) children_ = std::make_unique<ChildList>();
  children_->push_back(std::move(child));
  return *children_->back();
}

void FileNode::ReserveChildren(std::size_t count) {
  if (!children_) children_ = std::make_unique<ChildList>();
  children_->reserve(count);
}

void FileNode::Settle() {
  if (children_) children_->shrink_to_fit();
}

std::string FileNode::AbsolutePath() const {
  if (parent_ == nullptr) return std::string(Path());
  // The segments from the top down; a node with an empty segment adds no separator.
  std::size_t size = pathSize_;
  for (const FileNode* up = parent_; up != nullptr; up = up->parent_)
    size += up->pathSize_ + (up->pathSize_ == 0 ? 0 : 1);
  std::string out(size, '\0');
  std::size_t end = size;
  const FileNode* node = this;
  for (;;) {
    end -= node->pathSize_;
    out.replace(end, node->pathSize_, node->Path());
    const FileNode* parent = node->parent_;
    if (parent == nullptr) break;
    if (parent->pathSize_ != 0) out[--end] = '/';
    node = parent;
  }
  return out;
}

// Finds a child by its segment while the tree is built. Siblings never share a Path, so any
// way of finding the one equal child gives the same node as a scan in order. Songs come
// grouped by directory, so the last child usually matches; most directories hold a handful
// of entries, where a scan beats hashing; a directory that grows past kScanLimit children
// gets a hash index of its own. The views in an index are the children's own Paths.
class DirectoryTreeBuilder::Index {
 public:
  static constexpr std::size_t kScanLimit = 16;
  using Children = std::unordered_map<std::string_view, FileNode*>;

  // The parent's index, made from its children on first use.
  Children& Of(FileNode& parent) {
    auto [it, made] = indexes_.try_emplace(&parent);
    if (made) {
      const auto children = parent.Children();
      it->second.reserve(children.size() * 2);
      for (const auto& child : children) it->second.emplace(child->Path(), child.get());
    }
    return it->second;
  }

 private:
  std::unordered_map<const FileNode*, Children> indexes_;
};

DirectoryTreeBuilder::DirectoryTreeBuilder(FileNode& root)
    : root_(root), index_(std::make_unique<Index>()) {}

DirectoryTreeBuilder::~DirectoryTreeBuilder() = default;

FileNode* DirectoryTreeBuilder::Find(FileNode& parent, std::string_view segment) {
  const auto children = parent.Children();
  if (children.empty()) return nullptr;
  if (children.back()->Path() == segment) return children.back().get();
  if (children.size() <= Index::kScanLimit) {
    for (const auto& child : children)
      if (child->Path() == segment) return child.get();
    return nullptr;
  }
  auto& index = index_->Of(parent);
  auto it = index.find(segment);
  return it == index.end() ? nullptr : it->second;
}

FileNode& DirectoryTreeBuilder::Make(FileNode& parent, std::string_view segment,
                                     std::string_view title) {
  FileNode& child = parent.AddChildren(segment, title);
  if (parent.Children().size() > Index::kScanLimit + 1)
    index_->Of(parent).emplace(child.Path(), &child);
  return child;
}

std::string_view FileNodes::String(std::size_t i) const {
  const FileNode& node = *nodes_[i];
  return node.IsDirectory() ? node.Path() : node.Title();
}

}  // namespace client
