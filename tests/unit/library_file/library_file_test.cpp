// A library written to its file and read back: the same tree, index and word list as the
// listing made; refused, without a crash or a read outside the file, when the file is of
// another database, damaged anywhere, or made by hand to point outside itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/indexed_library.h"
#include "client/library.h"
#include "library_file/checksum.h"
#include "library_file/format.h"
#include "library_file/reader.h"
#include "library_file/snapshot.h"
#include "mpd/attributes.h"
#include "support/library_database.h"
#include "support/temp_dir.h"

namespace {

using library_file::Header;
using library_file::Stamp;
using Bytes = std::vector<std::byte>;

const Stamp kStamp{.server = "tcp localhost:6600", .updated = "1700000000", .songs = 7};

struct Tags {
  std::string file, title, artist, album, track, disc;
};

mpd::Reply Listing(const std::vector<Tags>& songs) {
  mpd::Reply reply;
  for (const Tags& tags : songs) {
    mpd::Attributes song;
    song.Add("file", tags.file);
    if (!tags.title.empty()) song.Add("Title", tags.title);
    if (!tags.artist.empty()) song.Add("Artist", tags.artist);
    if (!tags.album.empty()) song.Add("Album", tags.album);
    if (!tags.track.empty()) song.Add("Track", tags.track);
    if (!tags.disc.empty()) song.Add("Disc", tags.disc);
    reply.push_back(std::move(song));
  }
  return reply;
}

// Folders at several depths, a song at the top, a case variant of an artist, untagged and
// untitled songs, an empty path segment, texts beyond ASCII, and a file listed twice.
mpd::Reply SmallListing() {
  return Listing({
      {"Alpha/First/01 a.mp3", "Opening", "Alpha", "First", "1", ""},
      {"Alpha/First/02 b.mp3", "Closing", "Alpha", "First", "2/9", ""},
      {"Alpha/Second/CD2/01.flac", "Disc Two", "alpha", "Second", "1", "2"},
      {"loose.ogg", "", "", "", "", ""},
      {"Ünïcode/曲.mp3", "タイ", "Ü", "", "", ""},
      {"a//b.mp3", "Empty Segment", "Alpha", "First", "", ""},
      {"Alpha/First/01 a.mp3", "Listed Twice", "Alpha", "First", "1", ""},
  });
}

// More text than one block of the library's text store holds.
mpd::Reply LargeListing() {
  std::vector<Tags> songs;
  const std::string padding(90, 'x');
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    songs.push_back({"Artist " + std::to_string(i % 40) + "/Album " + std::to_string(i % 7) + "/" +
                         padding + n + ".mp3",
                     "Title " + n + padding, "Artist " + std::to_string(i % 40),
                     "Album " + std::to_string(i % 7), std::to_string(i % 13), ""});
  }
  return Listing(songs);
}

// A large collection's shape: discs in folders of their own, compilations, songs without a
// title, many artists.
mpd::Reply VariedListing() {
  std::vector<Tags> songs;
  testsupport::ForEachGeneratedSong(
      20'000, testsupport::LibraryShape::kVaried, [&songs](const testsupport::GeneratedSong& song) {
        songs.push_back({song.Uri(), song.title,
                         song.trackArtist.empty() ? song.artist : song.trackArtist, song.album,
                         std::to_string(song.track), song.disc});
      });
  return Listing(songs);
}

client::IndexedLibrary Indexed(const mpd::Reply& listing) {
  return client::IndexLibrary(client::GenerateDirectoryTree(listing));
}

Bytes FileOf(const client::IndexedLibrary& library, const Stamp& stamp = kStamp) {
  auto file = library_file::Snapshot(library, stamp);
  EXPECT_TRUE(file) << file.error().message;
  if (!file) return {};
  return Bytes(file->Bytes().begin(), file->Bytes().end());
}

// The tree as text, one node a line: its depth, path and title, and its full path.
void DumpTree(const client::FileNode& node, int depth, std::string& out) {
  for (const auto& child : node.Children()) {
    EXPECT_EQ(child->Parent(), &node);
    out += std::string(static_cast<std::size_t>(depth), ' ') + std::string(child->Path()) + "|" +
           std::string(child->Title()) + "|" + child->AbsolutePath() + "\n";
    DumpTree(*child, depth + 1, out);
  }
}

// The index as text, in its order: each artist, album and song with its numbers and URI.
std::string DumpIndex(const client::ArtistTree& artists) {
  std::string out;
  for (const auto& [artist, albums] : artists)
    for (const auto& [album, entry] : albums)
      for (const client::Song& song : entry.Songs)
        out += std::string(artist) + "|" + std::string(album) + "|" + std::string(song.Title()) +
               "|" + std::to_string(song.Disc) + "|" + std::to_string(song.Track) + "|" +
               song.Uri() + "\n";
  return out;
}

std::string Dump(const client::IndexedLibrary& library) {
  std::string out;
  DumpTree(library.library->Root(), 0, out);
  out += "--\n" + DumpIndex(library.artists) + "--\n";
  for (std::string_view word : library.words) out += std::string(word) + "\n";
  return out + "songs " + std::to_string(library.library->Songs());
}

TEST(LibraryFile, ReadsBackTheLibraryAsItWasListed) {
  for (const mpd::Reply& listing :
       {SmallListing(), LargeListing(), VariedListing(), mpd::Reply{}}) {
    const client::IndexedLibrary listed = Indexed(listing);
    const Bytes file = FileOf(listed);
    auto read = library_file::Read(file, kStamp);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(Dump(*read), Dump(listed));
    // Written again, the library read back makes the same bytes: texts shared in memory are
    // still shared, none written twice.
    EXPECT_EQ(FileOf(*read), file);
  }
}

// Read before the server says which database it has: the library and the stamp to compare,
// for its own server only, and checked as a read for a database is.
TEST(LibraryFile, ReadAheadGivesTheLibraryWithItsStamp) {
  const client::IndexedLibrary listed = Indexed(SmallListing());
  const Bytes file = FileOf(listed);
  auto read = library_file::ReadAny(file, kStamp.server);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->stamp.server, kStamp.server);
  EXPECT_EQ(read->stamp.updated, kStamp.updated);
  EXPECT_EQ(read->stamp.songs, kStamp.songs);
  EXPECT_EQ(Dump(read->library), Dump(listed));

  EXPECT_FALSE(library_file::ReadAny(file, "tcp localhost:6601"));
  Bytes damaged = file;
  damaged.back() ^= std::byte{1};
  EXPECT_FALSE(library_file::ReadAny(damaged, kStamp.server));
}

TEST(LibraryFile, IsRefusedForAnotherServerOrDatabase) {
  const Bytes file = FileOf(Indexed(SmallListing()));
  ASSERT_TRUE(library_file::Read(file, kStamp));
  const Stamp others[] = {
      {.server = "tcp localhost:6601", .updated = kStamp.updated, .songs = kStamp.songs},
      {.server = "unix /run/mpd/socket", .updated = kStamp.updated, .songs = kStamp.songs},
      {.server = kStamp.server, .updated = "1700000001", .songs = kStamp.songs},
      {.server = kStamp.server, .updated = "", .songs = kStamp.songs},
      {.server = kStamp.server, .updated = kStamp.updated, .songs = kStamp.songs + 1},
  };
  for (const Stamp& other : others)
    EXPECT_FALSE(library_file::Read(file, other)) << other.server << " " << other.updated;
}

TEST(LibraryFile, RefusesEveryDamagedByteAndEveryCut) {
  const Bytes file = FileOf(Indexed(SmallListing()));
  for (std::size_t at = 0; at < file.size(); ++at) {
    Bytes damaged = file;
    damaged[at] ^= std::byte{0x20};
    EXPECT_FALSE(library_file::Read(damaged, kStamp)) << "byte " << at;
  }
  for (std::size_t size = 0; size < file.size(); ++size)
    EXPECT_FALSE(library_file::Read(std::span(file).first(size), kStamp)) << "cut at " << size;
  Bytes longer = file;
  longer.push_back(std::byte{0});
  EXPECT_FALSE(library_file::Read(longer, kStamp));
}

// Where a file's parts begin, by its header.
struct Layout {
  Header header{};
  std::size_t text = 0, nodes = 0, artists = 0, albums = 0, songs = 0;
};

Layout LayoutOf(const Bytes& file) {
  Layout at;
  std::memcpy(&at.header, file.data(), sizeof at.header);
  at.text = library_file::kHeaderSize + at.header.serverSize + at.header.updatedSize;
  at.nodes = at.text + at.header.textSize;
  at.artists = at.nodes + at.header.nodes * sizeof(library_file::NodeRecord);
  at.albums = at.artists + at.header.artists * sizeof(library_file::ArtistRecord);
  at.songs = at.albums + at.header.albums * sizeof(library_file::AlbumRecord);
  return at;
}

void PutWord(Bytes& file, std::size_t at, std::uint32_t value) {
  std::memcpy(file.data() + at, &value, sizeof value);
}

// The checksum made right again after a change, as a file made by hand would have it.
void Reseal(Bytes& file) {
  Header header;
  std::memcpy(&header, file.data(), sizeof header);
  header.checksum = library_file::Checksum(std::span(file).subspan(library_file::kSealedFrom));
  std::memcpy(file.data(), &header, sizeof header);
}

TEST(LibraryFile, RefusesRecordsThatPointOutsideTheFile) {
  const Bytes file = FileOf(Indexed(SmallListing()));
  const Layout at = LayoutOf(file);
  ASSERT_GT(at.header.nodes, 2u);
  ASSERT_GT(at.header.songs, 1u);
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;
  };
  const std::vector<Case> cases = {
      {"a node its own parent", [&](Bytes& f) { PutWord(f, at.nodes, 1); }},
      {"a node after its child", [&](Bytes& f) { PutWord(f, at.nodes + 12, 3); }},
      {"a path past the text", [&](Bytes& f) { PutWord(f, at.nodes + 4, 0xFFFFFFF0u); }},
      {"a title past the text", [&](Bytes& f) { PutWord(f, at.nodes + 8, 0x7FFFFFFFu); }},
      {"a song of the root", [&](Bytes& f) { PutWord(f, at.songs, 0); }},
      {"a song past the tree",
       [&](Bytes& f) { PutWord(f, at.songs, static_cast<std::uint32_t>(at.header.nodes + 1)); }},
      {"an artist with more albums than there are",
       [&](Bytes& f) {
         PutWord(f, at.artists + 4, static_cast<std::uint32_t>(at.header.albums + 1));
       }},
      {"an album with more songs than there are",
       [&](Bytes& f) {
         PutWord(f, at.albums + 4, static_cast<std::uint32_t>(at.header.songs + 1));
       }},
      {"an artist with fewer albums than there are",
       [&](Bytes& f) { PutWord(f, at.artists + 4, 0); }},
      // The first artist is the untagged songs' "": the second has a name.
      {"a name shorter than its text", [&](Bytes& f) { PutWord(f, at.artists + 8, 0); }},
      {"counts that multiply past the file",
       [&](Bytes& f) {
         Header h = at.header;
         h.nodes = (std::uint64_t{1} << 62) + at.header.nodes;
         std::memcpy(f.data(), &h, sizeof h);
       }},
      {"a text of the size of the file",
       [&](Bytes& f) {
         Header h = at.header;
         h.textSize = f.size();
         std::memcpy(f.data(), &h, sizeof h);
       }},
  };
  for (const Case& c : cases) {
    Bytes changed = file;
    c.change(changed);
    Reseal(changed);
    EXPECT_FALSE(library_file::Read(changed, kStamp)) << c.what;
  }
}

// A file made by hand may name its artists out of the index's order, or one twice: the
// library is still the one its records make, and its search words those of its index.
TEST(LibraryFile, WordsFollowTheIndexWhateverTheFilesOrder) {
  const Bytes file = FileOf(Indexed(Listing({
      {"a/1.mp3", "One", "Artist-One", "X", "", ""},
      {"b/2.mp3", "Two", "Artist-Two", "X", "", ""},
  })));
  const auto named = [&file](std::string_view name) {
    const auto at = std::search(file.begin(), file.end(), name.begin(), name.end(),
                                [](std::byte b, char c) { return b == std::byte(c); });
    EXPECT_NE(at, file.end()) << name;
    return static_cast<std::size_t>(at - file.begin());
  };
  const std::size_t one = named("Artist-One"), two = named("Artist-Two");
  const auto put = [](Bytes& f, std::size_t at, std::string_view name) {
    for (std::size_t k = 0; k < name.size(); ++k) f[at + k] = std::byte(name[k]);
  };
  struct Case {
    const char* what;
    std::string first, second;
    std::vector<std::string> artists;
  };
  const Case cases[] = {
      {"out of order", "Artist-Two", "Artist-One", {"Artist-One", "Artist-Two"}},
      {"named twice", "Artist-One", "Artist-One", {"Artist-One"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes changed = file;
    put(changed, one, c.first);
    put(changed, two, c.second);
    Reseal(changed);
    auto read = library_file::Read(changed, kStamp);
    ASSERT_TRUE(read) << read.error().message;
    std::vector<std::string> artists;
    for (const auto& [artist, albums] : read->artists) artists.emplace_back(artist);
    EXPECT_EQ(artists, c.artists);
    EXPECT_EQ(read->words, client::ConvertToArray(read->artists));
  }
}

TEST(LibraryFile, RefusesATreeDeeperThanAnyServerSends) {
  const auto deep = [](std::uint32_t depth) {
    std::string file = "a";
    for (std::uint32_t i = 1; i < depth; ++i) file += "/a";
    return Indexed(Listing({{file, "Deep", "", "", "", ""}}));
  };
  EXPECT_TRUE(library_file::Read(FileOf(deep(library_file::kMaxDepth)), kStamp));
  EXPECT_FALSE(library_file::Read(FileOf(deep(library_file::kMaxDepth + 1)), kStamp));
}

TEST(LibraryFile, LoadRefusesWhatIsNoLibraryFile) {
  testsupport::TempDir dir;
  const std::string folder = dir.Path().string();
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string empty = dir.Path() / "empty";
  dir.Write("empty", "");
  // A pipe where the file belongs must not hold the start.
  for (const std::string& path : {folder + "/missing", folder, pipe, empty})
    EXPECT_FALSE(library_file::Load(path, kStamp)) << path;

  const Bytes file = FileOf(Indexed(SmallListing()));
  const auto path = dir.Write("library.bin",
                              std::string(reinterpret_cast<const char*>(file.data()), file.size()));
  auto loaded = library_file::Load(path, kStamp);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(Dump(*loaded), Dump(Indexed(SmallListing())));
}

}  // namespace
