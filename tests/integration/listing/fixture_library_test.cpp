// The standard fixture library as a real mpd sees it, reached over a Unix socket: every
// song with exactly the tags it was given (none for the untagged one), and the embedded
// covers readable by the server. Later tests lean on all of this.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mpd/connection.h"
#include "support/library_fixture.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using testing::HasSubstr;
using testsupport::RealMpd;

TEST(FixtureLibrary, ServesEverySongWithItsTagsAndCovers) {
  testsupport::TempDir music;
  ASSERT_TRUE(testsupport::WriteFixtureLibrary(music.Path()));
  auto server = RealMpd::Start({.unixSocket = true, .musicDirectory = music.Path()});
  ASSERT_TRUE(server.has_value()) << server.error().message;
  RealMpd& mpd = **server;
  ASSERT_TRUE(mpd.Update());
  EXPECT_EQ(mpd.NetworkType(), "unix");
  auto conn = mpd::Connection::Open(
      mpd::ComposeAddress(mpd.NetworkType(), mpd.NetworkAddress(), mpd.PortText()));
  ASSERT_TRUE(conn.has_value()) << conn.error().message;

  for (const testsupport::SongFile& want : testsupport::FixtureSongs()) {
    SCOPED_TRACE(want.path);
    auto reply = (*conn)->Run("lsinfo", {want.path});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    ASSERT_EQ(reply->size(), 1u);
    const mpd::Attributes& song = reply->front();
    EXPECT_EQ(song.Get("file"), want.path);
    EXPECT_EQ(song.Get("Title"), want.title);
    EXPECT_EQ(song.Get("Artist"), want.artist);
    EXPECT_EQ(song.Get("Album"), want.album);
    EXPECT_EQ(song.Get("Track"), want.track > 0 ? std::to_string(want.track) : "");

    // The server finds the embedded picture, whole and of the right type.
    auto picture = mpd.Command("readpicture \"" + want.path + "\" 0");
    ASSERT_TRUE(picture.has_value()) << picture.error().message;
    if (want.cover.empty()) {
      EXPECT_EQ(*picture, "");
    } else {
      const auto image = testsupport::FixturePath("images") / want.cover;
      EXPECT_THAT(*picture, HasSubstr("size: " + std::to_string(file_size(image)) + "\n"));
      EXPECT_THAT(*picture, HasSubstr(want.cover.ends_with(".png") ? "type: image/png\n"
                                                                   : "type: image/jpeg\n"));
    }
  }
  auto untagged = (*conn)->Run("lsinfo", {"Unsorted/untitled track.mp3"});
  ASSERT_TRUE(untagged.has_value());
  int tags = 0;
  untagged->front().ForEach([&tags](std::string_view key, std::string_view) {
    if (key == "Title" || key == "Artist" || key == "Album" || key == "Track") ++tags;
  });
  EXPECT_EQ(tags, 0);
}

}  // namespace
