#include "library_file/snapshot.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "library_file/checksum.h"

namespace library_file {
namespace {

using client::FileNode;

// Each node's index in the file (from 1), for the songs to name: an open-addressed table
// keyed by the node's address, one probe and one cache line a look-up for the most part. A
// library's hundred thousand songs are looked up here, where a node-based map spends several
// times as long chasing its buckets.
class NodeIndex {
 public:
  explicit NodeIndex(const std::vector<const FileNode*>& nodes)
      : slots_(std::bit_ceil(nodes.size() * 2 + 2)), shift_(64 - std::countr_zero(slots_.size())) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::size_t at = SlotOf(nodes[i]);
      while (slots_[at].node != nullptr) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = {nodes[i], static_cast<std::uint32_t>(i + 1)};
    }
  }

  // 0 for a node that is not in the tree.
  std::uint32_t Find(const FileNode* node) const {
    for (std::size_t at = SlotOf(node); slots_[at].node != nullptr;
         at = (at + 1) & (slots_.size() - 1))
      if (slots_[at].node == node) return slots_[at].index;
    return 0;
  }

 private:
  struct Slot {
    const FileNode* node = nullptr;
    std::uint32_t index = 0;
  };
  std::size_t SlotOf(const FileNode* node) const {
    return static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  std::vector<Slot> slots_;
  int shift_;
};

// The tree in file order.
struct Tree {
  std::vector<const FileNode*> nodes;
  std::vector<NodeRecord> records;
  std::uint64_t textSize = 0;
};

bool SameTitle(const FileNode& node, const FileNode& parent) {
  return !node.Title().empty() && node.Title().data() == parent.Title().data() &&
         node.Title().size() == parent.Title().size();
}

std::uint32_t Size32(std::string_view text) {
  return static_cast<std::uint32_t>(text.size());
}

// Walks the tree in pre-order without recursion.
Tree WalkTree(const FileNode& root) {
  Tree tree;
  std::vector<std::pair<const FileNode*, std::uint32_t>> stack;  // a node and its parent's index
  const auto pushChildren = [&stack](const FileNode& node, std::uint32_t index) {
    const auto children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.emplace_back(it->get(), index);
  };
  pushChildren(root, 0);
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    const auto index = static_cast<std::uint32_t>(tree.nodes.size() + 1);
    const bool same = SameTitle(*node, *node->Parent());
    tree.nodes.push_back(node);
    tree.records.push_back(
        {parent, Size32(node->Path()), same ? kSameTitle : Size32(node->Title())});
    tree.textSize += node->Path().size() + (same ? 0 : node->Title().size());
    pushChildren(*node, index);
  }
  return tree;
}

// What the file needs besides the tree: the sizes of the index's tables and texts.
struct IndexSizes {
  std::uint64_t albums = 0;
  std::uint64_t songs = 0;
  std::uint64_t textSize = 0;
};

using Artists = std::vector<const client::ArtistTree::value_type*>;

IndexSizes Measure(const Artists& artists) {
  IndexSizes sizes;
  for (const auto* artistEntry : artists) {
    const auto& [artist, albums] = *artistEntry;
    sizes.textSize += artist.size();
    for (const auto& [album, entry] : albums) {
      sizes.textSize += album.size();
      ++sizes.albums;
      sizes.songs += entry.Songs.size();
    }
  }
  return sizes;
}

// Fills the file front to back.
class Filler {
 public:
  explicit Filler(std::span<std::byte> out) : at_(out.data()) {}
  void Put(const void* bytes, std::size_t size) {
    if (size == 0) return;
    std::memcpy(at_, bytes, size);
    at_ += size;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  template <typename Record>
  void PutRecord(const Record& record) {
    Put(&record, sizeof record);
  }

 private:
  std::byte* at_;
};

void FillText(Filler& out, const Tree& tree, const Artists& artists) {
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    out.Put(tree.nodes[i]->Path());
    if (tree.records[i].titleSize != kSameTitle) out.Put(tree.nodes[i]->Title());
  }
  for (const auto* artistEntry : artists) {
    const auto& [artist, albums] = *artistEntry;
    out.Put(artist);
    for (const auto& [album, entry] : albums) out.Put(album);
  }
}

// False when a song's node is not in the tree, which a finished library never has.
bool FillIndex(Filler& out, const NodeIndex& index, const Artists& artists) {
  for (const auto* artist : artists)
    out.PutRecord(
        ArtistRecord{Size32(artist->first), static_cast<std::uint32_t>(artist->second.size())});
  for (const auto* artist : artists)
    for (const auto& [album, entry] : artist->second)
      out.PutRecord(AlbumRecord{Size32(album), static_cast<std::uint32_t>(entry.Songs.size())});
  for (const auto* artist : artists)
    for (const auto& [album, entry] : artist->second)
      for (const client::Song& song : entry.Songs) {
        const std::uint32_t node = index.Find(song.File);
        if (node == 0) return false;
        out.PutRecord(SongRecord{node, song.Disc, song.Track});
      }
  return true;
}

core::Result<Mapping> MakeSnapshot(const client::LibraryView& library, const Stamp& stamp) {
  const Tree tree = WalkTree(library.library->Root());
  const IndexSizes index = Measure(library.artists);
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max() - 1;
  if (tree.nodes.size() > kMost || index.songs > kMost || library.artists.size() > kMost)
    return std::unexpected(core::Error{"the library is too large to keep"});

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.byteOrder = kByteOrder;
  header.serverSize = stamp.server.size();
  header.updatedSize = stamp.updated.size();
  header.statsSongs = stamp.songs;
  header.librarySongs = library.library->Songs();
  header.textSize = tree.textSize + index.textSize;
  header.nodes = tree.nodes.size();
  header.artists = library.artists.size();
  header.albums = index.albums;
  header.songs = index.songs;
  const std::uint64_t size =
      kHeaderSize + header.serverSize + header.updatedSize + header.textSize +
      header.nodes * sizeof(NodeRecord) + header.artists * sizeof(ArtistRecord) +
      header.albums * sizeof(AlbumRecord) + header.songs * sizeof(SongRecord);
  auto file = Mapping::Anonymous(size);
  if (!file) return std::unexpected(file.error());

  const std::span<std::byte> bytes = file->Writable();
  Filler out(bytes.subspan(kHeaderSize));
  out.Put(stamp.server);
  out.Put(stamp.updated);
  FillText(out, tree, library.artists);
  out.Put(tree.records.data(), tree.records.size() * sizeof(NodeRecord));
  if (!FillIndex(out, NodeIndex(tree.nodes), library.artists))
    return std::unexpected(core::Error{"a song of the index is not in the tree"});
  std::memcpy(bytes.data(), &header, sizeof header);
  header.checksum = Checksum(bytes.subspan(kSealedFrom));
  std::memcpy(bytes.data(), &header, sizeof header);
  return file;
}

}  // namespace

core::Result<Mapping> Snapshot(const client::LibraryView& library, const Stamp& stamp) {
  // Keeping the library is worth no more than the memory it takes: without that memory the
  // program goes on, and lists the library at its next start.
  try {
    return MakeSnapshot(library, stamp);
  } catch (const std::bad_alloc&) {
    return std::unexpected(core::Error{"not enough memory to keep the library"});
  }
}

core::Result<Mapping> Snapshot(const client::IndexedLibrary& library, const Stamp& stamp) {
  return Snapshot(client::ViewOf(library), stamp);
}

}  // namespace library_file
