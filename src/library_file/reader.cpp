#include "library_file/reader.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "client/library.h"
#include "library_file/checksum.h"
#include "library_file/mapping.h"

namespace library_file {
namespace {

using client::FileNode;

core::Error Damaged(std::string what) {
  return {"the library's file " + std::move(what)};
}

// More than any index fits in: counts are refused beyond it before anything is multiplied.
constexpr std::uint64_t kMostRecords = std::numeric_limits<std::uint32_t>::max() - 1;

template <typename Record>
Record RecordAt(const std::byte* table, std::size_t i) {
  Record record;
  std::memcpy(&record, table + i * sizeof(Record), sizeof record);
  return record;
}

std::string_view TextOf(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Hands out the file's texts in order, never past their end.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}
  bool Take(std::uint32_t size, std::string_view& out) {
    if (size > text_.size() - used_) return false;
    out = text_.substr(used_, size);
    used_ += size;
    return true;
  }
  bool AllTaken() const { return used_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t used_ = 0;
};

// The file's parts, once the header's sizes add up to the file's.
struct Parts {
  Header header{};
  std::string_view server, updated, text;
  const std::byte* nodes = nullptr;
  const std::byte* artists = nullptr;
  const std::byte* albums = nullptr;
  const std::byte* songs = nullptr;
};

core::Result<Header> ReadHeader(std::span<const std::byte> file) {
  Header header;
  if (file.size() < kHeaderSize) return std::unexpected(Damaged("is cut short"));
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
    return std::unexpected(Damaged("is no library"));
  if (header.version != kVersion || header.byteOrder != kByteOrder)
    return std::unexpected(Damaged("is of another version"));
  return header;
}

// Splits the file by the header's sizes, which must add up to the file's exactly.
core::Result<Parts> Split(std::span<const std::byte> file) {
  auto header = ReadHeader(file);
  if (!header) return std::unexpected(header.error());
  const Header& h = *header;
  const std::uint64_t fileSize = file.size();
  if (h.serverSize > fileSize || h.updatedSize > fileSize || h.textSize > fileSize ||
      h.nodes > kMostRecords || h.artists > kMostRecords || h.albums > kMostRecords ||
      h.songs > kMostRecords)
    return std::unexpected(Damaged("has sizes beyond its own"));
  // Each term is below 2^35 now, so the sum cannot overflow.
  const std::uint64_t size = kHeaderSize + h.serverSize + h.updatedSize + h.textSize +
                             h.nodes * sizeof(NodeRecord) + h.artists * sizeof(ArtistRecord) +
                             h.albums * sizeof(AlbumRecord) + h.songs * sizeof(SongRecord);
  if (size != fileSize) return std::unexpected(Damaged("is not the size its header says"));

  Parts parts;
  parts.header = h;
  std::size_t at = kHeaderSize;
  const auto take = [&](std::uint64_t bytes) {
    const std::byte* start = file.data() + at;
    at += bytes;
    return start;
  };
  parts.server = TextOf({take(h.serverSize), h.serverSize});
  parts.updated = TextOf({take(h.updatedSize), h.updatedSize});
  parts.text = TextOf({take(h.textSize), h.textSize});
  parts.nodes = take(h.nodes * sizeof(NodeRecord));
  parts.artists = take(h.artists * sizeof(ArtistRecord));
  parts.albums = take(h.albums * sizeof(AlbumRecord));
  parts.songs = take(h.songs * sizeof(SongRecord));
  return parts;
}

// How many children each node has (index 0: the root), once every parent comes before its
// child and no path goes deeper than kMaxDepth.
core::Result<std::vector<std::uint32_t>> CountChildren(const Parts& parts) {
  const std::size_t nodes = parts.header.nodes;
  std::vector<std::uint32_t> children(nodes + 1, 0);
  std::vector<std::uint16_t> depth(nodes + 1, 0);
  for (std::size_t i = 1; i <= nodes; ++i) {
    const auto record = RecordAt<NodeRecord>(parts.nodes, i - 1);
    if (record.parent >= i) return std::unexpected(Damaged("has a node before its parent"));
    depth[i] = static_cast<std::uint16_t>(depth[record.parent] + 1);
    if (depth[i] > kMaxDepth) return std::unexpected(Damaged("has a tree too deep"));
    ++children[record.parent];
  }
  return children;
}

// The directory tree, its texts views of `text`; `built` gets each node by its index.
core::Result<std::unique_ptr<FileNode>> BuildTree(const Parts& parts, TextCursor& text,
                                                  std::vector<FileNode*>& built) {
  auto children = CountChildren(parts);
  if (!children) return std::unexpected(children.error());
  auto root = std::make_unique<FileNode>();
  const std::size_t nodes = parts.header.nodes;
  built.clear();
  built.reserve(nodes + 1);
  built.push_back(root.get());
  for (std::size_t i = 1; i <= nodes; ++i) {
    const auto record = RecordAt<NodeRecord>(parts.nodes, i - 1);
    FileNode& parent = *built[record.parent];
    // Each list of children is allocated once, at its size.
    if (std::uint32_t& count = (*children)[record.parent]; count != 0) {
      parent.ReserveChildren(count);
      count = 0;
    }
    std::string_view path, title = parent.Title();
    if (!text.Take(record.pathSize, path) ||
        (record.titleSize != kSameTitle && !text.Take(record.titleSize, title)))
      return std::unexpected(Damaged("has texts beyond its text"));
    built.push_back(&parent.AddChildren(path, title));
  }
  return root;
}

// The artist index, its names views of `text`, its songs nodes of `built`.
struct Index {
  client::ArtistTree artists;
  // The search words, taken as the songs go in while their nodes are at hand: those
  // ConvertToArray would give, as long as `inOrder`.
  std::vector<std::string_view> words;
  // Every artist and album came after the one before in the index's order, once: the
  // words above are in the index's order too.
  bool inOrder = true;
};

// Puts `name` in `map` at its end, where a file written in the index's order has it; false in
// `inOrder` when it was not new there.
template <typename Map>
typename Map::mapped_type& AtEnd(Map& map, std::string_view name, bool& inOrder) {
  const std::size_t before = map.size();
  const auto at = map.emplace_hint(map.end(), name, typename Map::mapped_type{});
  if (map.size() == before || std::next(at) != map.end()) inOrder = false;
  return at->second;
}

core::Result<Index> BuildIndex(const Parts& parts, TextCursor& text,
                               const std::vector<FileNode*>& built) {
  const Header& h = parts.header;
  Index index;
  index.words.reserve(h.artists + h.albums + h.songs);
  std::uint64_t album = 0, song = 0;
  for (std::uint64_t a = 0; a < h.artists; ++a) {
    const auto artist = RecordAt<ArtistRecord>(parts.artists, a);
    std::string_view name;
    if (artist.albums > h.albums - album || !text.Take(artist.nameSize, name))
      return std::unexpected(Damaged("has an artist beyond its tables"));
    client::AlbumMap& albums = AtEnd(index.artists, name, index.inOrder);
    index.words.push_back(name);
    for (std::uint32_t b = 0; b < artist.albums; ++b, ++album) {
      const auto record = RecordAt<AlbumRecord>(parts.albums, album);
      if (record.songs > h.songs - song || !text.Take(record.nameSize, name))
        return std::unexpected(Damaged("has an album beyond its tables"));
      auto& songs = AtEnd(albums, name, index.inOrder).Songs;
      index.words.push_back(name);
      songs.reserve(songs.size() + record.songs);
      for (std::uint32_t s = 0; s < record.songs; ++s, ++song) {
        const auto entry = RecordAt<SongRecord>(parts.songs, song);
        if (entry.node == 0 || entry.node >= built.size())
          return std::unexpected(Damaged("has a song outside its tree"));
        songs.push_back(client::Song{built[entry.node], entry.disc, entry.track});
        index.words.push_back(songs.back().Title());
      }
    }
  }
  if (album != h.albums || song != h.songs)
    return std::unexpected(Damaged("has tables longer than its index"));
  return index;
}

core::Result<client::IndexedLibrary> Build(const Parts& parts) {
  client::TextStore store;
  TextCursor text(store.Keep(parts.text));
  std::vector<FileNode*> built;
  auto root = BuildTree(parts, text, built);
  if (!root) return std::unexpected(root.error());
  auto index = BuildIndex(parts, text, built);
  if (!index) return std::unexpected(index.error());
  if (!text.AllTaken()) return std::unexpected(Damaged("has texts nothing takes"));

  client::IndexedLibrary indexed;
  indexed.artists = std::move(index->artists);
  // A file made by hand may name an artist or album twice, or out of order: its words come
  // from the index as a listing's do.
  indexed.words =
      index->inOrder ? std::move(index->words) : client::ConvertToArray(indexed.artists);
  indexed.library = std::make_unique<client::Library>(std::move(store), std::move(*root),
                                                      parts.header.librarySongs);
  return indexed;
}

// The library of a file whose parts were split and whose stamp was compared: checked whole
// by its checksum, then every record as it is taken.
core::Result<client::IndexedLibrary> Checked(std::span<const std::byte> file, const Parts& parts) {
  if (Checksum(file.subspan(kSealedFrom)) != parts.header.checksum)
    return std::unexpected(Damaged("is damaged"));
  try {
    return Build(parts);
  } catch (const std::bad_alloc&) {
    return std::unexpected(core::Error{"not enough memory to read the library's file"});
  }
}

core::Error OfAnother(std::string_view what) {
  return {"the library's file is of another " + std::string(what)};
}

}  // namespace

core::Result<client::IndexedLibrary> Read(std::span<const std::byte> file, const Stamp& expected) {
  auto parts = Split(file);
  if (!parts) return std::unexpected(parts.error());
  // Before the checksum: a file of another database costs no more than its header.
  if (parts->server != expected.server || parts->updated != expected.updated ||
      parts->header.statsSongs != expected.songs)
    return std::unexpected(OfAnother("database"));
  return Checked(file, *parts);
}

core::Result<Stamped> ReadAny(std::span<const std::byte> file, std::string_view server) {
  auto parts = Split(file);
  if (!parts) return std::unexpected(parts.error());
  if (parts->server != server) return std::unexpected(OfAnother("server"));
  auto library = Checked(file, *parts);
  if (!library) return std::unexpected(library.error());
  return Stamped{.stamp = {.server = std::string(parts->server),
                           .updated = std::string(parts->updated),
                           .songs = parts->header.statsSongs},
                 .library = std::move(*library)};
}

core::Result<client::IndexedLibrary> Load(const std::string& path, const Stamp& expected) {
  auto file = Mapping::MapFile(path);
  if (!file) return std::unexpected(file.error());
  return Read(file->Bytes(), expected);
}

core::Result<Stamped> LoadAny(const std::string& path, std::string_view server) {
  auto file = Mapping::MapFile(path);
  if (!file) return std::unexpected(file.error());
  return ReadAny(file->Bytes(), server);
}

}  // namespace library_file
