#pragma once

// The library's directory tree, built from the whole listing and never changed: a library
// listed anew builds a tree of its own.
//
// Each node owns its children through their own allocations, so a node never moves: parent
// links and the process-wide link to the shown directory stay valid while siblings are
// added. A node's texts are views: the Library that builds the tree keeps them (see
// library.h), once for the tree, the artist index and the word list together. Built on a
// filing thread before the event loop has it, then read and walked only on the event loop,
// without locks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// 40 bytes a node, a song's included: a library is mostly songs, which have no list of
// children at all, and texts are a pointer and a 32-bit length each.
class FileNode {
 public:
  using ChildList = std::vector<std::unique_ptr<FileNode>>;

  // In the order their segments first appeared in the listing. Empty for a song.
  std::span<const std::unique_ptr<FileNode>> Children() const {
    return children_ ? std::span<const std::unique_ptr<FileNode>>(*children_)
                     : std::span<const std::unique_ptr<FileNode>>();
  }
  // The node's own URI segment; empty for the root.
  std::string_view Path() const { return {path_, pathSize_}; }
  // The node one level up; null for the root.
  FileNode* Parent() const { return parent_; }
  // A song's "Title" tag. A directory holds the title of the song that created it, which
  // nothing reads.
  std::string_view Title() const { return {title_, titleSize_}; }

  // Appends a child for `path` and `title`, which must outlive it (the tree's builder
  // passes texts it keeps).
  FileNode& AddChildren(std::string_view path, std::string_view title);

  // Makes room for `count` children, for a tree rebuilt whose sizes are known beforehand:
  // the list is then allocated once, at its final size.
  void ReserveChildren(std::size_t count);

  // The full MPD URI ("a/b/x.mp3", no leading "/"): the parent's, then "/" (left out after
  // an empty segment, such as the root's), then Path. For a song it equals the song's "file"
  // value. Made on demand from the segments, which the tree keeps once each.
  std::string AbsolutePath() const;

  // A node with children is a directory; one without is a song.
  bool IsDirectory() const { return children_ && !children_->empty(); }

  // Frees the unused end of the child list, once no more children come.
  void Settle();

 private:
  std::unique_ptr<ChildList> children_;  // null for a song
  const char* path_ = "";
  const char* title_ = "";
  FileNode* parent_ = nullptr;
  std::uint32_t pathSize_ = 0;
  std::uint32_t titleSize_ = 0;
};

// Finds and makes the nodes of the songs of a listing, in listing order. Siblings are
// looked up by an index once a directory grows wide; the index is only needed while
// building, and goes with the builder.
class DirectoryTreeBuilder {
 public:
  // Builds below `root`, which must outlive the builder.
  explicit DirectoryTreeBuilder(FileNode& root);
  ~DirectoryTreeBuilder();
  DirectoryTreeBuilder(const DirectoryTreeBuilder&) = delete;
  DirectoryTreeBuilder& operator=(const DirectoryTreeBuilder&) = delete;

  // The node of `file`, made with its directories where missing. `keep` makes the texts of
  // new nodes last (a segment of `file`, or `title`); it is called only for nodes that are
  // made.
  template <typename Keep>
  FileNode& Add(std::string_view file, std::string_view title, Keep&& keep) {
    FileNode* current = &root_;
    std::string_view kept;  // the title, once kept
    std::size_t start = 0;
    for (;;) {
      // Empty segments are kept: "a//b" has an empty middle segment.
      const std::size_t slash = file.find('/', start);
      const std::string_view segment = file.substr(
          start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      FileNode* next = Find(*current, segment);
      if (next == nullptr) {
        if (kept.data() == nullptr) kept = keep(title);
        next = &Make(*current, keep(segment), kept);
      }
      current = next;
      if (slash == std::string_view::npos) return *current;
      start = slash + 1;
    }
  }

 private:
  class Index;
  FileNode* Find(FileNode& parent, std::string_view segment);
  FileNode& Make(FileNode& parent, std::string_view segment, std::string_view title);

  FileNode& root_;
  std::unique_ptr<Index> index_;
};

// A list of sibling nodes as the fuzzy matcher's candidates.
class FileNodes {
 public:
  FileNodes() = default;
  explicit FileNodes(std::span<const std::unique_ptr<FileNode>> nodes) : nodes_(nodes) {}

  std::size_t Len() const { return nodes_.size(); }
  // A directory offers its Path, a song its Title (empty for an untitled song).
  std::string_view String(std::size_t i) const;
  const FileNode& At(std::size_t i) const { return *nodes_[i]; }

 private:
  std::span<const std::unique_ptr<FileNode>> nodes_;
};

}  // namespace client
