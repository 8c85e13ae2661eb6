// The artist index, search results and queue additions against a real mpd serving the
// fixture library (what lands in the queue, in which order, with which messages), and the
// refusals through the scripted fake server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/additions.h"
#include "client/artist_tree.h"
#include "client/client.h"
#include "client/content_slice.h"
#include "client/library.h"
#include "client/notification.h"
#include "mpd/connection.h"
#include "mpd/listing.h"
#include "support/fake_mpd.h"
#include "support/library_fixture.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using client::AlbumEntry;
using client::TextEntry;
using client::TrackEntry;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::FakeMpd;
using testsupport::RealMpd;

class RecordingSink : public client::NotificationSink {
 public:
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  std::vector<std::string> sent;
};

// The values of every `key: ` line of a raw reply, in order.
std::vector<std::string> Values(const std::string& reply, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(reply);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key + ": ")) values.push_back(line.substr(key.size() + 2));
  return values;
}

// One real server for the whole suite; each test starts from an empty queue and a fresh
// index built the way start-up builds it.
class RealMpdAdditions : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    music_ = std::make_unique<testsupport::TempDir>();
    ASSERT_TRUE(testsupport::WriteFixtureLibrary(music_->Path()));
    auto server = RealMpd::Start({.musicDirectory = music_->Path()});
    ASSERT_TRUE(server.has_value()) << server.error().message;
    server_ = std::move(*server);
    ASSERT_TRUE(server_->Update());
  }
  static void TearDownTestSuite() {
    server_.reset();
    music_.reset();
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    auto conn = mpd::Connection::Open(mpd::ComposeAddress(
        server_->NetworkType(), server_->NetworkAddress(), server_->PortText()));
    ASSERT_TRUE(conn.has_value()) << conn.error().message;
    conn_ = std::move(*conn);
    ASSERT_TRUE(conn_->Run("clear"));
    // As start-up does it: the songs filed as they stream in.
    library_ = std::make_unique<client::Library>();
    auto listed = mpd::ListAllSongs(*conn_, [this](mpd::Attributes& song) { library_->Add(song); });
    ASSERT_TRUE(listed.has_value()) << listed.error().message;
    library_->Finish();
    client::GenerateArtistTree(*library_);
    client::SetConnection(conn_.get());
    client::SetNotificationServer(&sink_);
  }
  void TearDown() override {
    client::SetNotificationServer(nullptr);
    client::SetConnection(nullptr);
    client::ARTIST_TREE.clear();
  }

  std::vector<std::string> Queue() const {
    auto reply = server_->Command("playlistinfo");
    EXPECT_TRUE(reply.has_value()) << reply.error().message;
    return reply ? Values(*reply, "file") : std::vector<std::string>{};
  }

  static inline std::unique_ptr<testsupport::TempDir> music_;
  static inline std::unique_ptr<RealMpd> server_;
  std::unique_ptr<mpd::Connection> conn_;
  std::unique_ptr<client::Library> library_;  // keeps the index's texts
  RecordingSink sink_;
};

TEST_F(RealMpdAdditions, IndexHoldsEverySongOfTheLibrary) {
  std::size_t songs = 0;
  for (const auto& [artist, albums] : client::ARTIST_TREE)
    for (const auto& [name, album] : albums) songs += album.Songs.size();
  EXPECT_EQ(songs, testsupport::FixtureSongs().size());
  for (const testsupport::SongFile& want : testsupport::FixtureSongs()) {
    SCOPED_TRACE(want.path);
    const client::Song* song = client::ARTIST_TREE.at(want.artist).at(want.album).Find(want.title);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->Uri(), want.path);
  }
}

TEST_F(RealMpdAdditions, ArtistEntryQueuesItsAlbumsInOrder) {
  auto slice = client::GenerateContentSlice("Aurora Fields");
  ASSERT_TRUE(slice.has_value());
  ASSERT_GE(slice->size(), 2u);
  EXPECT_EQ((*slice)[1], client::ContentEntry(TextEntry{"Aurora Fields"}));

  client::AddToPlaylist((*slice)[1], /*addAndPlay=*/true);
  // The album-less single first (album ""), then each album in track order.
  EXPECT_THAT(Queue(),
              ElementsAre("Singles/Lonely Single.mp3", "Aurora Fields/High Water/01 Rain.ogg",
                          "Aurora Fields/High Water/02 Riverbed.mp3",
                          "Aurora Fields/Low Tide/01 Morning.mp3",
                          "Aurora Fields/Low Tide/02 Évening Glow.flac"));
  EXPECT_THAT(sink_.sent, ElementsAre("Artist Added : Aurora Fields"));

  // A header names no artist: nothing is queued, nothing is said.
  client::AddToPlaylist((*slice)[0], false);
  EXPECT_EQ(Queue().size(), 5u);
  EXPECT_EQ(sink_.sent.size(), 1u);
}

TEST_F(RealMpdAdditions, AlbumEntriesOfASharedNameQueueTheirOwnArtistsSongs) {
  auto slice = client::GenerateContentSlice("Greatest Hits");
  ASSERT_TRUE(slice.has_value());
  const std::string h = std::string(client::WHITE_AND_BOLD);
  ASSERT_EQ(*slice, (client::ContentSlice{
                        TextEntry{h + "Albums :"}, AlbumEntry{"Greatest Hits", "Sigur Ørn"},
                        AlbumEntry{"Greatest Hits", "🎸 Rockers"}, TextEntry{h + "Album Tracks :"},
                        TrackEntry{"Hoppípolla", "Sigur Ørn", "Greatest Hits"},
                        TrackEntry{"Noise", "🎸 Rockers", "Greatest Hits"}}));

  client::AddToPlaylist((*slice)[2], true);
  client::AddToPlaylist((*slice)[1], false);
  EXPECT_THAT(Queue(), ElementsAre("🎸 Rockers/Greatest Hits/01 Noise.ogg",
                                   "Sigur Ørn/Greatest Hits/01 Hoppípolla.mp3"));
  EXPECT_THAT(sink_.sent,
              ElementsAre("Album Added : Greatest Hits", "Album Added : Greatest Hits"));
}

TEST_F(RealMpdAdditions, TrackEntryQueuesAtTheEndAndPlaysWhenAsked) {
  // The songs last half a second: repeating the one played keeps it current until the
  // check below.
  ASSERT_TRUE(server_->Command("repeat 1"));
  ASSERT_TRUE(server_->Command("single 1"));
  client::AddToPlaylist(TrackEntry{"Rain", "Aurora Fields", "High Water"}, false);
  client::AddToPlaylist(TrackEntry{"夜明け", "坂本 音", "東京の夜"}, true);
  EXPECT_THAT(Queue(), ElementsAre("Aurora Fields/High Water/01 Rain.ogg",
                                   "坂本 音/東京の夜/01 夜明け.mp3"));
  EXPECT_THAT(sink_.sent, ElementsAre("Track Added : Rain", "Track Added : 夜明け"));

  // The second entry was played: the server's current song is it.
  auto status = server_->Command("status");
  ASSERT_TRUE(status.has_value());
  EXPECT_THAT(Values(*status, "song"), ElementsAre("1"));
  EXPECT_THAT(Values(*status, "state"), ElementsAre("play"));
}

// A listing for the fake server's tests: one album of three songs, and a single.
const mpd::Reply kFakeListing = {
    {{"file", "a/1.mp3"}, {"Artist", "A"}, {"Album", "Al"}, {"Title", "One"}, {"Track", "1"}},
    {{"file", "a/2.mp3"}, {"Artist", "A"}, {"Album", "Al"}, {"Title", "Two"}, {"Track", "2"}},
    {{"file", "a/3 \"q\".mp3"},
     {"Artist", "A"},
     {"Album", "Al"},
     {"Title", "Three"},
     {"Track", "3"}},
    {{"file", "s.mp3"}, {"Artist", "S"}, {"Album", "Single"}, {"Title", "Solo"}},
};

class FakeMpdAdditions : public testing::Test {
 protected:
  void SetUp() override {
    auto conn = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake_.Port())});
    ASSERT_TRUE(conn.has_value()) << conn.error().message;
    conn_ = std::move(*conn);
    client::SetConnection(conn_.get());
    client::SetNotificationServer(&sink_);
  }
  void TearDown() override {
    client::SetNotificationServer(nullptr);
    client::SetConnection(nullptr);
  }

  const std::unique_ptr<client::Library> library_ = client::GenerateDirectoryTree(kFakeListing);
  const client::ArtistTree& tree_ = library_->Artists();
  FakeMpd fake_;
  std::unique_ptr<mpd::Connection> conn_;
  RecordingSink sink_;
};

TEST_F(FakeMpdAdditions, RefusedSongsAreReportedAndSuccessNeedsOneQueuedSong) {
  fake_.OnCommand("add \"a/2.mp3\"", FakeMpd::Ack(50, "No such song"));
  client::AddAlbum(tree_, "Al", "A");
  EXPECT_THAT(fake_.Received(),
              ElementsAre("add \"a/1.mp3\"", "add \"a/2.mp3\"", "add \"a/3 \\\"q\\\".mp3\""));
  EXPECT_THAT(sink_.sent, ElementsAre("Could Not Add Song : a/2.mp3", "Album Added : Al"));

  sink_.sent.clear();
  fake_.OnCommand("add", FakeMpd::Ack(50, "No such song"));
  client::AddAlbum(tree_, "Al", "A");
  client::AddArtist(tree_, "S");
  EXPECT_THAT(sink_.sent,
              ElementsAre("Could Not Add Song : a/1.mp3", "Could Not Add Song : a/2.mp3",
                          "Could Not Add Song : a/3 \"q\".mp3", "Could Not Add Song : s.mp3"));
}

TEST_F(FakeMpdAdditions, TrackIsPlayedByTheIdTheServerGave) {
  fake_.OnCommand("addid", "Id: 42\n");
  fake_.OnCommand("playid", FakeMpd::Ack(2, "Bad song id"));
  client::AddTitle(tree_, "S", "Single", "Solo", true);
  EXPECT_THAT(fake_.Received(), ElementsAre("addid \"s.mp3\"", "playid 42"));
  // A refused play is not worth a message: the track is queued.
  EXPECT_THAT(sink_.sent, ElementsAre("Track Added : Solo"));

  sink_.sent.clear();
  fake_.OnCommand("addid", FakeMpd::Ack(50, "No such song"));
  client::AddTitle(tree_, "S", "Single", "Solo", true);
  fake_.OnCommand("add", FakeMpd::Ack(50, "No such song"));
  client::AddTitle(tree_, "S", "Single", "Solo", false);
  EXPECT_THAT(sink_.sent, ElementsAre("Could Not Add Track : Solo", "Could Not Add Track : Solo"));
  EXPECT_EQ(fake_.Received().size(), 4u);  // no playid after the refused addid
}

TEST_F(FakeMpdAdditions, WhatTheIndexLacksIsNeverSentToTheServer) {
  // An unknown title has no URI; an empty "add" would queue the whole library.
  client::AddTitle(tree_, "S", "Single", "Nope", false);
  client::AddTitle(tree_, "Nobody", "Single", "Solo", true);
  client::AddAlbum(tree_, "Nope", "A");
  client::AddArtist(tree_, "Nobody");
  EXPECT_THAT(fake_.Received(), IsEmpty());
  EXPECT_THAT(sink_.sent, ElementsAre("Could Not Add Track : Nope", "Could Not Add Track : Solo"));
}

}  // namespace
