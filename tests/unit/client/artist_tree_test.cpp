// The artist index, its word list and the search results, built from listings made in
// memory: the order of everything, which duplicate wins, and the exact-match rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/artist_tree.h"
#include "client/content_slice.h"
#include "client/library.h"
#include "client/notification.h"
#include "mpd/attributes.h"

namespace {

using client::AlbumEntry;
using client::ContentSlice;
using client::TextEntry;
using client::TrackEntry;
using testing::ElementsAre;
using testing::IsEmpty;

// Builds one listing entry. An empty argument leaves its tag out rather than adding it empty, so
// tests can make songs with missing tags.
mpd::Attributes Song(std::string file, std::string artist, std::string album, std::string title,
                     std::string track = "") {
  mpd::Attributes a;
  a.Add("file", file);
  if (!artist.empty()) a.Add("Artist", artist);
  if (!album.empty()) a.Add("Album", album);
  if (!title.empty()) a.Add("Title", title);
  if (!track.empty()) a.Add("Track", track);
  return a;
}

// Returns the titles in stored order, so ElementsAre can check how songs were sorted.
std::vector<std::string> Titles(const client::Album& album) {
  std::vector<std::string> titles;
  for (const client::Song& song : album.Songs) titles.emplace_back(song.Title());
  return titles;
}

// Returns the keys in the map's iteration order, which is used to check how the tree sorts artists
// and albums.
template <typename Map>
std::vector<std::string> Keys(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.emplace_back(key);
  return keys;
}

// Registers itself as the notification server for its lifetime and records every text sent.
// Unregistering in the destructor keeps later code from sending to a destroyed object.
class RecordingSink : public client::NotificationSink {
 public:
  RecordingSink() { client::SetNotificationServer(this); }
  ~RecordingSink() override { client::SetNotificationServer(nullptr); }
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  std::vector<std::string> sent;
};

TEST(ArtistTree, SortsArtistsAndAlbumsByNameAndSongsByDiscAndTrack) {
  mpd::Attributes disc2 = Song("b/2-1.mp3", "beta", "Double", "Second Disc Opener", "1");
  // Disc comes before track: track 9 of disc "1" must sort ahead of track 1 of disc "2/2".
  disc2.Add("Disc", "2/2");
  mpd::Attributes disc1 = Song("b/1-9.mp3", "beta", "Double", "First Disc Closer", "9");
  disc1.Add("Disc", "1");
  const mpd::Reply listing = {
      Song("z/10.mp3", "Zed", "Z", "Ten", "10/12"),
      Song("z/2.mp3", "Zed", "Z", "Two", "2"),
      Song("z/x.mp3", "Zed", "Z", "Bonus B"),  // no track: after the numbered ones, by title
      Song("z/y.mp3", "Zed", "Z", "Bonus A", "side A"),
      disc2,
      disc1,
      Song("a/1.mp3", "Alpha", "Later", "L"),
      Song("a/2.mp3", "Alpha", "early", "E"),
      Song("A/1.mp3", "ALPHA", "x", "X"),
  };
  const auto library = client::GenerateDirectoryTree(listing);
  const client::ArtistTree& tree = library->Artists();

  // Letter case is ignored first, so names differing only in case sit side by side and
  // stay two artists.
  EXPECT_THAT(Keys(tree), ElementsAre("ALPHA", "Alpha", "beta", "Zed"));
  // "early" before "Later" shows that albums also compare without letter case.
  EXPECT_THAT(Keys(tree.at("Alpha")), ElementsAre("early", "Later"));
  // Tracks "2" and "10/12" sort as the numbers 2 and 10, not as text. The songs with no numeric
  // track, "side A" and none, follow by title.
  EXPECT_THAT(Titles(tree.at("Zed").at("Z")), ElementsAre("Two", "Ten", "Bonus A", "Bonus B"));
  EXPECT_THAT(Titles(tree.at("beta").at("Double")),
              ElementsAre("First Disc Closer", "Second Disc Opener"));
  // Find matches a title exactly, letter case included, and gives null when nothing matches.
  EXPECT_EQ(tree.at("Zed").at("Z").Find("Ten")->Uri(), "z/10.mp3");
  EXPECT_EQ(tree.at("Zed").at("Z").Find("ten"), nullptr);
}

TEST(ArtistTree, FirstSongOfATitleWinsAndMissingTagsFileUnderEmptyNames) {
  mpd::Attributes twoArtists = Song("multi.mp3", "First Voice", "Duets", "Together");
  twoArtists.Add("Artist", "Last Voice");  // a repeated tag counts with its last value
  const mpd::Reply listing = {
      Song("one.mp3", "A", "B", "Same", "2"), Song("two.mp3", "A", "B", "Same", "1"),
      Song("untagged-1.mp3", "", "", ""),     Song("untagged-2.mp3", "", "", ""),
      Song("untitled.mp3", "A", "", ""),      twoArtists,
  };
  const auto library = client::GenerateDirectoryTree(listing);
  const client::ArtistTree& tree = library->Artists();

  // Two songs share the title "Same" in one album. The first in the listing is kept, even though
  // the second has the lower track number.
  ASSERT_EQ(tree.at("A").at("B").Songs.size(), 1u);
  EXPECT_EQ(tree.at("A").at("B").Songs[0].Uri(), "one.mp3");
  ASSERT_EQ(tree.at("").at("").Songs.size(), 1u);  // an album keeps one untitled song
  EXPECT_EQ(tree.at("").at("").Songs[0].Uri(), "untagged-1.mp3");
  // A song with an artist but no album or title is filed under the empty album name and found by
  // the empty title.
  EXPECT_EQ(tree.at("A").at("").Find("")->Uri(), "untitled.mp3");
  EXPECT_TRUE(tree.contains("Last Voice"));
  EXPECT_FALSE(tree.contains("First Voice"));
  // An empty listing yields an empty artist tree, not an error.
  EXPECT_THAT(client::GenerateDirectoryTree({})->Artists(), IsEmpty());
}

TEST(ArtistTree, WordListHoldsEachArtistThenItsAlbumsEachFollowedByItsTitles) {
  const mpd::Reply listing = {
      Song("1", "A", "B", "C", "1"), Song("2", "A", "B", "D", "2"),
      Song("3", "A", "E", "F"),      Song("4", "G", "B", "C"),  // names repeat once per occurrence
      Song("5", "", "", ""),
  };
  // The untagged song's empty artist, album and title come first because the empty name sorts
  // first. Album B appears twice, once under A and once under G.
  EXPECT_THAT(client::ConvertToArray(client::GenerateDirectoryTree(listing)->Artists()),
              ElementsAre("", "", "", "A", "B", "C", "D", "E", "F", "G", "B", "C"));
}

// A small library where one text is at once an artist, an album and a title.
class ContentSliceTest : public testing::Test {
 protected:
  // Sun is an artist, an album of Moon and a title on that album, so one search can hit all three
  // groups. Rise is a title in two albums, and Dawn is an album of two artists.
  const std::unique_ptr<client::Library> library_ = client::GenerateDirectoryTree({
      Song("sun/1", "Sun", "Dawn", "Rise", "1"),
      Song("sun/2", "Sun", "Dawn", "Set", "2"),
      Song("sun/3", "Sun", "Noon", "Heat"),
      Song("moon/1", "Moon", "Sun", "Sun", "2"),
      Song("moon/2", "Moon", "Sun", "Glow", "1"),
      Song("star/1", "Star", "Dawn", "Twinkle"),
      Song("star/2", "Star", "Night", "Rise"),
  });
  const client::ArtistTree& tree_ = library_->Artists();
  RecordingSink sink_;
};

TEST_F(ContentSliceTest, GroupsArtistAlbumsAndTracksOfTheExactText) {
  // Headings carry the bold prefix, so the expected slices build them from h.
  const std::string h = std::string(client::WHITE_AND_BOLD);
  struct Case {
    std::string text;
    ContentSlice want;
  };
  const std::vector<Case> cases = {
      // An artist alone: its albums, then their titles in album order.
      {"Star",
       {TextEntry{h + "Artists :"}, TextEntry{"Star"}, TextEntry{h + "Artist Albums :"},
        AlbumEntry{"Dawn", "Star"}, AlbumEntry{"Night", "Star"}, TextEntry{h + "Artist Tracks :"},
        TrackEntry{"Twinkle", "Star", "Dawn"}, TrackEntry{"Rise", "Star", "Night"}}},
      // An album name two artists share.
      {"Dawn",
       {TextEntry{h + "Albums :"}, AlbumEntry{"Dawn", "Star"}, AlbumEntry{"Dawn", "Sun"},
        TextEntry{h + "Album Tracks :"}, TrackEntry{"Twinkle", "Star", "Dawn"},
        TrackEntry{"Rise", "Sun", "Dawn"}, TrackEntry{"Set", "Sun", "Dawn"}}},
      // A title in two albums.
      {"Rise",
       {TextEntry{h + "Tracks :"}, TrackEntry{"Rise", "Star", "Night"},
        TrackEntry{"Rise", "Sun", "Dawn"}}},
      // Artist, album and title at once: all three groups, in that order.
      {"Sun",
       {TextEntry{h + "Artists :"}, TextEntry{"Sun"}, TextEntry{h + "Artist Albums :"},
        AlbumEntry{"Dawn", "Sun"}, AlbumEntry{"Noon", "Sun"}, TextEntry{h + "Artist Tracks :"},
        TrackEntry{"Rise", "Sun", "Dawn"}, TrackEntry{"Set", "Sun", "Dawn"},
        TrackEntry{"Heat", "Sun", "Noon"}, TextEntry{h + "Albums :"}, AlbumEntry{"Sun", "Moon"},
        TextEntry{h + "Album Tracks :"}, TrackEntry{"Glow", "Moon", "Sun"},
        TrackEntry{"Sun", "Moon", "Sun"}, TextEntry{h + "Tracks :"},
        TrackEntry{"Sun", "Moon", "Sun"}}},
      // Matching is exact: other case, a trailing space or a part of a name find nothing.
      {"star", {}},
      {"Star ", {}},
      {"Twink", {}},
  };
  // Text that matches nothing gives an empty slice rather than an error; only empty text fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto slice = client::GenerateContentSlice(tree_, c.text);
    ASSERT_TRUE(slice.has_value()) << slice.error().message;
    EXPECT_EQ(*slice, c.want);
  }
  // Successful searches, including those that find nothing, send no notification.
  EXPECT_THAT(sink_.sent, IsEmpty());
}

TEST_F(ContentSliceTest, EmptyOrSpaceOnlyTextIsAnError) {
  // Text made only of spaces counts as empty as well.
  for (const char* text : {"", "   "}) {
    auto slice = client::GenerateContentSlice(tree_, text);
    ASSERT_FALSE(slice.has_value());
    EXPECT_EQ(slice.error().message, "empty Search String Provided");
  }
  // One notification is sent for each failed search.
  EXPECT_THAT(sink_.sent, ElementsAre("Empty Search!", "Empty Search!"));
}

TEST_F(ContentSliceTest, QueriesPointAtTheTreesSongs) {
  // Results come in artist order, Star's Dawn before Sun's, as in the slices above.
  auto albums = client::QueryArtistTreeForAlbums(tree_, "Dawn");
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[1].Artist, "Sun");
  // The query holds a pointer into the tree, not a copy, so its results depend on the tree staying
  // alive.
  EXPECT_EQ(albums[1].Songs, &tree_.at("Sun").at("Dawn"));

  auto tracks = client::QueryArtistTreeForTracks(tree_, "Rise");
  ASSERT_EQ(tracks.size(), 2u);
  // Track results also follow artist order, Star before Sun, and each carries the song's file URI.
  EXPECT_EQ(tracks[0].Uri, "star/2");
  EXPECT_EQ(tracks[1].Uri, "sun/1");
}

}  // namespace
