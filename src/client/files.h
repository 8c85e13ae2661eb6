#pragma once

// The library's directory tree, built once from the whole listing and never rebuilt.
//
// Each node owns its children through their own allocations, so a node never moves: parent
// links and the process-wide link to the shown directory stay valid while siblings are
// added. Built on the main thread before the event loop starts, then read and walked only
// on the event loop, without locks.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mpd/attributes.h"

namespace client {

struct FileNode {
  // In the order their segments first appeared in the listing. Empty for a song.
  std::vector<std::unique_ptr<FileNode>> Children;
  // The node's own URI segment; empty for the root.
  std::string Path;
  // The node one level up; null for the root.
  FileNode* Parent = nullptr;
  // The full MPD URI ("a/b/x.mp3", no leading "/"); equals the song's "file" value.
  std::string AbsolutePath;
  // A song's "Title" tag. A directory holds the title of the song that created it, which
  // nothing reads.
  std::string Title;

  // Appends a child for `path`, its absolute path derived from this node's.
  FileNode& AddChildren(std::string_view path, std::string_view title);

  // A node with children is a directory; one without is a song.
  bool IsDirectory() const { return !Children.empty(); }
};

// Builds the tree from the songs of "listallinfo /" (reads "file" and "Title" only).
// Never fails: an empty listing gives a root without children.
std::unique_ptr<FileNode> GenerateDirectoryTree(const mpd::Reply& listing);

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
