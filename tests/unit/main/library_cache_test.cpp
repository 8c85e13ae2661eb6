// The library kept on disk between runs, as start-up and the refresher use it: kept after a
// listing and read back for the same database only; nothing read or written when the setting
// is off or the server did not say which database it has; no password in the file.

#include "main/library_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/library.h"
#include "mpd/attributes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using app::LibraryCache;
using app::LibraryStats;

const mpd::Address kServer{.networkType = "tcp", .address = "localhost:6600", .password = "hush"};
const LibraryStats kStats{.songs = 2, .updated = "1700000000"};

client::IndexedLibrary Listed() {
  mpd::Reply listing;
  for (const char* file : {"A/One.mp3", "A/Two.mp3"}) {
    mpd::Attributes song;
    song.Add("file", file);
    song.Add("Artist", "A");
    listing.push_back(std::move(song));
  }
  return client::IndexLibrary(client::GenerateDirectoryTree(listing));
}

std::string Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(LibraryCache, KeepsALibraryForItsDatabaseOnly) {
  testsupport::TempDir home;
  LibraryCache cache(kServer, true, home.Path().string());
  EXPECT_EQ(fs::path(cache.Path()).parent_path(), home.Path() / "nalvo");
  EXPECT_FALSE(cache.Read(kStats));

  cache.Keep(client::ViewOf(Listed()), kStats);
  cache.Flush();
  const auto read = cache.Read(kStats);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->library->Songs(), 2u);
  const client::IndexedLibrary listed = Listed();
  EXPECT_EQ(read->words, listed.words);
  EXPECT_EQ(Content(cache.Path()).find("hush"), std::string::npos);

  EXPECT_FALSE(cache.Read({.songs = 3, .updated = kStats.updated}));
  EXPECT_FALSE(cache.Read({.songs = kStats.songs, .updated = "1700000001"}));
  // Another server, the same database stamp.
  LibraryCache other({.networkType = "tcp", .address = "elsewhere:6600"}, true,
                     home.Path().string());
  EXPECT_NE(other.Path(), cache.Path());
  EXPECT_FALSE(other.Read(kStats));
}

TEST(LibraryCache, NeitherReadsNorWritesWhenOffOrTheDatabaseIsUnknown) {
  testsupport::TempDir home;
  {
    LibraryCache off(kServer, false, home.Path().string());
    EXPECT_TRUE(off.Path().empty());
    off.Keep(client::ViewOf(Listed()), kStats);
    off.Flush();
    EXPECT_FALSE(fs::exists(home.Path() / "nalvo"));
  }
  LibraryCache cache(kServer, true, home.Path().string());
  for (const LibraryStats& unknown : {LibraryStats{.songs = std::nullopt, .updated = "1700000000"},
                                      LibraryStats{.songs = 2, .updated = ""}}) {
    cache.Keep(client::ViewOf(Listed()), unknown);
    cache.Flush();
    EXPECT_FALSE(fs::exists(cache.Path()));
  }
  // A file kept while on is not read while off.
  cache.Keep(client::ViewOf(Listed()), kStats);
  cache.Flush();
  ASSERT_TRUE(cache.Read(kStats));
  EXPECT_FALSE(LibraryCache(kServer, false, home.Path().string()).Read(kStats));
  // Nor in a cache directory that is no absolute path.
  EXPECT_TRUE(LibraryCache(kServer, true, "relative").Path().empty());
}

// The file read ahead of the server's "stats" is taken by the first read for its database,
// without the file; for another database it is dropped, and later reads go to the file.
TEST(LibraryCache, TakesWhatWasReadAheadForItsDatabaseOnly) {
  testsupport::TempDir home;
  LibraryCache cache(kServer, true, home.Path().string());
  cache.Keep(client::ViewOf(Listed()), kStats);
  cache.Flush();

  cache.ReadAhead();
  fs::remove(cache.Path());
  const auto read = cache.Read(kStats);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->library->Songs(), 2u);
  EXPECT_FALSE(cache.Read(kStats)) << "read once, then from the file";

  cache.Keep(client::ViewOf(Listed()), kStats);
  cache.Flush();
  cache.ReadAhead();
  EXPECT_FALSE(cache.Read({.songs = kStats.songs, .updated = "1700000001"}));
  EXPECT_TRUE(cache.Read(kStats));

  // Nothing to read ahead: the read goes to the file as it would have.
  fs::remove(cache.Path());
  cache.ReadAhead();
  cache.Keep(client::ViewOf(Listed()), kStats);
  cache.Flush();
  EXPECT_FALSE(cache.Read(kStats)) << "the file was missing when read ahead";
  EXPECT_TRUE(cache.Read(kStats));
}

}  // namespace
