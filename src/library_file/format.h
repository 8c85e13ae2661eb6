#pragma once

// The layout of a library's file. Everything is in the machine's own byte order (a file
// from another machine is refused by its byte-order mark, and listed anew), each number a
// fixed-width integer read by copying, so that no field needs alignment.
//
//   Header            kHeaderSize bytes, below
//   server            serverSize bytes: the address the library was listed from
//   updated           updatedSize bytes: the server's "db_update" before the listing
//   text              textSize bytes: every text of the library, once, in the order the
//                     records below take them
//   nodes             nodes × NodeRecord: the directory tree below the root, in pre-order
//                     (a parent before its children, siblings in their order)
//   artists           artists × ArtistRecord, in the index's order
//   albums            albums × AlbumRecord: each artist's albums in turn
//   songs             songs × SongRecord: each album's songs in turn
//
// A text's place in `text` is not stored: the records take their texts one after the
// other (a node its path, then its title; an artist its name, then each of its albums its
// name), so a reader that checks the running total against textSize has checked them all.
// The checksum covers everything after itself, so no size or count can change unseen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace library_file {

// Says which library a file holds: the server's address and what its "stats" said before
// the listing. A file is used only when all three match the server's "stats" now.
struct Stamp {
  std::string server;       // the network type and address, never the password
  std::string updated;      // "db_update"
  std::uint64_t songs = 0;  // "songs"
};

inline constexpr char kMagic[8] = {'N', 'A', 'L', 'V', 'O', 'L', 'I', 'B'};
// Goes up with every change of the layout: a file of another version is listed anew.
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kByteOrder = 0x01020304;

struct Header {
  char magic[8];
  std::uint64_t checksum;  // of everything after it, the rest of the header included
  std::uint32_t version;
  std::uint32_t byteOrder;
  std::uint64_t serverSize;
  std::uint64_t updatedSize;
  std::uint64_t statsSongs;    // the server's song count before the listing
  std::uint64_t librarySongs;  // the songs the listing filed
  std::uint64_t textSize;
  std::uint64_t nodes;
  std::uint64_t artists;
  std::uint64_t albums;
  std::uint64_t songs;
};
inline constexpr std::size_t kHeaderSize = 96;
// Where the bytes the checksum covers begin.
inline constexpr std::size_t kSealedFrom = 16;
static_assert(sizeof(Header) == kHeaderSize && std::has_unique_object_representations_v<Header>,
              "the header is written as it is in memory, with no padding");
static_assert(offsetof(Header, checksum) + sizeof(std::uint64_t) == kSealedFrom);

// A node's parent is its index among the nodes, counted from 1 (0 is the root), and always
// smaller than its own. kSameTitle: the node has its parent's title (a folder holds the
// title of the song that made it, which its first child is), kept once.
struct NodeRecord {
  std::uint32_t parent;
  std::uint32_t pathSize;
  std::uint32_t titleSize;
};
inline constexpr std::uint32_t kSameTitle = UINT32_MAX;

struct ArtistRecord {
  std::uint32_t nameSize;
  std::uint32_t albums;
};

struct AlbumRecord {
  std::uint32_t nameSize;
  std::uint32_t songs;
};

// `node` as NodeRecord's parent counts: from 1.
struct SongRecord {
  std::uint32_t node;
  std::uint32_t disc;
  std::uint32_t track;
};

static_assert(std::has_unique_object_representations_v<NodeRecord> &&
              std::has_unique_object_representations_v<ArtistRecord> &&
              std::has_unique_object_representations_v<AlbumRecord> &&
              std::has_unique_object_representations_v<SongRecord>);

// How deep a tree may go: far beyond any path a server sends, low enough that code walking
// the tree recursively (freeing it, for one) has the stack for it.
inline constexpr std::uint32_t kMaxDepth = 4096;

}  // namespace library_file
