// Finding a song's cover against a real mpd over a small library with embedded pictures: the
// cache, the song file, Last.fm (a scripted web server in its place) and the default
// picture, with what the user is told and what is left in the cache.

#include "render/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache.h"
#include "client/notification.h"
#include "config/config.h"
#include "integration/render/picture_files.h"
#include "mpd/connection.h"
#include "render/lastfm.h"
#include "render/renderer.h"
#include "support/http_server.h"
#include "support/library_builder.h"
#include "support/picture_files.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::HttpServer;

using rendertest::Bytes;
using rendertest::Fixture;
using rendertest::RecordingSink;

const std::vector<testsupport::SongFile>& Songs() {
  static const std::vector<testsupport::SongFile> songs = {
      {.path = "Foo/Live/01 Front.mp3",
       .title = "Front",
       .artist = "Foo/Bar",
       .album = "Live at Home",
       .cover = "cover.jpg"},
      // Same album, another picture: the cache answers for it.
      {.path = "Foo/Live/02 Second.flac",
       .title = "Second",
       .artist = "Foo/Bar",
       .album = "Live at Home",
       .cover = "cover.png"},
      {.path = "Foo/Two/01 Back then front.mp3",
       .artist = "Foo",
       .album = "Two",
       .pictures = {{"cover.png", 4}, {"cover.jpg", 3}}},
      {.path = "Foo/Back/01 Back only.flac",
       .artist = "Foo",
       .album = "Back",
       .pictures = {{"cover.jpg", 4}}},
      {.path = "Foo/Plain/01 Plain.mp3", .artist = "Foo", .album = "Plain"},
      {.path = "Untagged.mp3"},
      {.path = "X/01 No artist.mp3", .album = "X"},
  };
  return songs;
}

class LookupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testsupport::RealMpd::Start();
    ASSERT_TRUE(started) << started.error().message;
    server_ = std::move(*started).release();
    ASSERT_TRUE(testsupport::WriteLibrary(server_->MusicDirectory(), Songs()));
    ASSERT_TRUE(server_->Update());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    auto conn = mpd::Connection::Open(mpd::ComposeAddress(
        server_->NetworkType(), server_->NetworkAddress(), server_->PortText()));
    ASSERT_TRUE(conn) << conn.error().message;
    conn_ = std::move(*conn);
    render::SetConnection(conn_.get());
    render::SetNotificationServer(&sink_);
    std::filesystem::create_directory(cacheDir());
    cache::SetCacheDir(cacheDir().string());
    defaultImage_ = dir_.Path() / "default.jpg";
    ASSERT_TRUE(cache::WriteFileAtomically(defaultImage_.string(), "the default picture", 0644));
    Configure("");
  }
  void TearDown() override {
    render::SetNotificationServer(nullptr);
    render::SetConnection(nullptr);
    conn_.reset();
    (void)config::GlobalStore().ReadContent("toml", "");
  }

  // The configuration: the music directory, the default picture, Last.fm at `apiUrl` (the
  // scripted server unless given; off unless `extra` turns it on), then `extra`.
  void Configure(const std::string& extra, std::string apiUrl = {}) {
    if (apiUrl.empty()) apiUrl = web_.Url("/2.0/");
    const std::string toml = "MUSIC_DIRECTORY = \"" + server_->MusicDirectory().string() +
                             "\"\nDEFAULT_IMAGE_PATH = \"" + defaultImage_.string() +
                             "\"\nLASTFM_API_URL = \"" + apiUrl +
                             "\"\nLASTFM_API_KEY = \"s3cret-key\"\n" + extra;
    ASSERT_TRUE(config::GlobalStore().ReadContent("toml", toml));
  }
  std::filesystem::path cacheDir() const { return dir_.Path() / "cache"; }
  std::filesystem::path Cached(const char* name) const { return cacheDir() / name; }

  static testsupport::RealMpd* server_;
  testsupport::TempDir dir_;
  HttpServer web_;
  std::unique_ptr<mpd::Connection> conn_;
  RecordingSink sink_;
  std::filesystem::path defaultImage_;
};

testsupport::RealMpd* LookupTest::server_ = nullptr;

TEST_F(LookupTest, EmbeddedPicturesAreCachedUnderTheAlbumsName) {
  // The MP3's front cover, stored as Foo_Bar-Live_at_Home.jpg.
  const std::string album = Cached("Foo_Bar-Live_at_Home.jpg").string();
  EXPECT_EQ(render::GetImagePath("Foo/Live/01 Front.mp3"), album);
  EXPECT_EQ(Bytes(album), Fixture("cover.jpg"));
  EXPECT_THAT(sink_.sent, ElementsAre("Extracted Image Successfully"));

  // The album's second song comes from the cache: its own picture is not read, nothing said.
  EXPECT_EQ(render::GetImagePath("Foo/Live/02 Second.flac"), album);
  EXPECT_EQ(Bytes(album), Fixture("cover.jpg"));
  EXPECT_EQ(sink_.sent.size(), 1u);

  // An MP3's first picture, whatever its type; a FLAC's front cover only.
  EXPECT_EQ(render::GetImagePath("Foo/Two/01 Back then front.mp3"), Cached("Foo-Two.jpg"));
  EXPECT_EQ(Bytes(Cached("Foo-Two.jpg")), Fixture("cover.png"));
  EXPECT_EQ(render::GetImagePath("Foo/Back/01 Back only.flac"), defaultImage_.string());
  EXPECT_EQ(Bytes(Cached("Foo-Back.jpg")), "the default picture");
  EXPECT_EQ(sink_.sent.size(), 2u);

  // No cache file is ever left half written.
  for (const auto& entry : std::filesystem::directory_iterator(cacheDir()))
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".part")));
}

TEST_F(LookupTest, WithoutAPictureTheDefaultIsUsedQuietly) {
  // Last.fm off, or asked for in any spelling but "TRUE": the default, copied under the
  // album's name, no word, no request.
  for (const char* setting : {"", "GET_COVER_ART_FROM_LAST_FM = \"true\"\n"}) {
    Configure(setting);
    std::filesystem::remove(Cached("Foo-Plain.jpg"));
    EXPECT_EQ(render::GetImagePath("Foo/Plain/01 Plain.mp3"), defaultImage_.string());
    EXPECT_EQ(Bytes(Cached("Foo-Plain.jpg")), "the default picture");
  }
  EXPECT_EQ(render::GetImagePath("Untagged.mp3"), defaultImage_.string());
  EXPECT_TRUE(std::filesystem::exists(Cached("UnknownArtist-UnknownAlbum.jpg")));
  EXPECT_EQ(render::GetImagePath("X/01 No artist.mp3"), defaultImage_.string());
  EXPECT_TRUE(std::filesystem::exists(Cached("-X.jpg")));
  EXPECT_THAT(sink_.sent, IsEmpty());
  EXPECT_THAT(web_.Requests(), IsEmpty());

  // A name that ends in ".MP3" is not read.
  EXPECT_EQ(render::ExtractImageFromFile(
                (server_->MusicDirectory() / "Foo/Live/01 Front.mp3").string() + ".MP3",
                Cached("upper.jpg").string()),
            defaultImage_.string());

  // A song the server does not know has no picture at all.
  EXPECT_EQ(render::GetImagePath("No/Such/Song.mp3"), "");
}

TEST_F(LookupTest, AMissingCacheDirectoryStoresNothing) {
  std::filesystem::remove_all(cacheDir());
  EXPECT_EQ(render::GetImagePath("Foo/Live/01 Front.mp3"), defaultImage_.string());
  EXPECT_FALSE(std::filesystem::exists(cacheDir()));
  EXPECT_THAT(sink_.sent, IsEmpty());
}

// Last.fm's album information names its pictures, the last one is fetched and cached; every
// failure on the way falls back to the default picture and says so.
TEST_F(LookupTest, LastFmSuppliesWhatTheFileLacksOrFallsBack) {
  Configure("GET_COVER_ART_FROM_LAST_FM = \"TRUE\"\nLASTFM_AUTO_CORRECT = 1\n");
  const auto albumInfo = [&](const std::string& images) {
    web_.On("/2.0/",
            {200, R"({"album":{"name":"Plain","image":[)" + images + "]}}", "application/json"});
  };
  const std::string pictures =
      R"({"#text":"http://x.invalid/small.png","size":"small"},{"#text":")" + web_.Url("/big.png") +
      R"(","size":"mega"})";
  struct Case {
    const char* name;
    std::string images;
    HttpServer::Response picture;
    bool found;
  };
  const Case cases[] = {
      {"a picture", pictures, {200, Fixture("cover.png"), "image/png"}, true},
      {"a 404 page", pictures, {404, "<html>Not Found</html>", "text/html"}, false},
      {"a body that is no picture", pictures, {200, "<html>hello</html>", "text/html"}, false},
      // A picture of too many pixels, and formats a cover is not taken in.
      {"a huge picture", pictures, {200, testsupport::GreyPng(16384, 16384), "image/png"}, false},
      {"a BMP", pictures, {200, testsupport::SmallBmp(), "image/bmp"}, false},
      {"a TGA", pictures, {200, testsupport::SmallTga(), "image/x-tga"}, false},
      {"no pictures", "", {}, false},
      {"an empty link", R"({"#text":"","size":"mega"})", {}, false},
      {"a link that is not http", R"({"#text":"ftp://x/y.png","size":"mega"})", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.sent.clear();
    std::filesystem::remove(Cached("Foo-Plain.jpg"));
    albumInfo(c.images);
    web_.On("/big.png", c.picture);
    const std::string found = render::GetImagePath("Foo/Plain/01 Plain.mp3");
    if (c.found) {
      EXPECT_EQ(found, Cached("Foo-Plain.jpg").string());
      EXPECT_EQ(Bytes(Cached("Foo-Plain.jpg")), Fixture("cover.png"));
      EXPECT_THAT(sink_.sent, ElementsAre("Image From LastFM"));
    } else {
      // The default stays cached; what the server sent is not kept.
      EXPECT_EQ(found, defaultImage_.string());
      EXPECT_EQ(Bytes(Cached("Foo-Plain.jpg")), "the default picture");
      EXPECT_THAT(sink_.sent, ElementsAre("Falling Back to Default Image."));
    }
  }
  // The album request as Last.fm wants it.
  const std::string request = web_.Requests().front();
  for (const char* part :
       {"method=album.getinfo", "api_key=s3cret-key", "artist=Foo", "album=Plain", "autocorrect=1"})
    EXPECT_THAT(request, HasSubstr(part));
}

// A failure's text never carries the API key (the request's address holds it).
TEST_F(LookupTest, ErrorsNeverShowTheApiKey) {
  Configure("", "http://127.0.0.1:1/2.0/");
  auto refused = render::getImageFromLastFM("Foo", "Plain", Cached("x.jpg").string());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, Not(HasSubstr("s3cret")));
  web_.On("/2.0/", {500, "s3cret-key", "text/plain"});
  Configure("");
  auto failed = render::getImageFromLastFM("Foo", "Plain", Cached("x.jpg").string());
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, Not(HasSubstr("s3cret")));
}

}  // namespace
