// Covers the server sends when its music directory is not on this machine: a real mpd serves
// a small library that nalvo is told lies in a folder that does not exist, so every picture
// has to come over the wire ("readpicture", then "albumart"). A scripted server adds the
// fault a real one cannot make on demand: the connection lost in the middle of a picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache.h"
#include "client/notification.h"
#include "config/config.h"
#include "integration/render/picture_files.h"
#include "mpd/connection.h"
#include "render/lookup.h"
#include "render/renderer.h"
#include "support/fake_mpd.h"
#include "support/library_builder.h"
#include "support/picture_files.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::FakeMpd;

constexpr const char* kPassword = "pict-pass";

using rendertest::Bytes;
using rendertest::Chunk;
using rendertest::Fixture;
using rendertest::RecordingSink;

// The fixture JPEG grown past several of the server's 8 KiB chunks by a comment segment
// after its start marker: still the same picture to a decoder.
std::string LargeJpeg() {
  const std::string small = Fixture("cover.jpg");
  const std::string comment(20'000, 'c');
  const std::size_t length = comment.size() + 2;
  std::string large = small.substr(0, 2);
  large += "\xFF\xFE";
  large += static_cast<char>(length >> 8);
  large += static_cast<char>(length & 0xFF);
  return large + comment + small.substr(2);
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  ASSERT_TRUE(cache::WriteFileAtomically(path.string(), bytes, 0644)) << path;
}

class ServerPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pictures_ = new testsupport::TempDir;
    Write(pictures_->Path() / "large.jpg", LargeJpeg());
    Write(pictures_->Path() / "junk.jpg", "<html>no picture</html>");
    Write(pictures_->Path() / "huge.png", testsupport::GreyPng(16384, 16384));
    Write(pictures_->Path() / "bitmap.bmp", testsupport::SmallBmp());
    Write(pictures_->Path() / "targa.tga", testsupport::SmallTga());
    const std::string large = (pictures_->Path() / "large.jpg").string();
    const std::string junk = (pictures_->Path() / "junk.jpg").string();
    const std::vector<testsupport::SongFile> songs = {
        {.path = "Small/01 Small.mp3", .artist = "A", .album = "Small", .cover = "cover.jpg"},
        {.path = "Large/01 Large.flac", .artist = "A", .album = "Large", .cover = large},
        {.path = "Folder/01 Bare.mp3", .artist = "B", .album = "Folder"},
        // An embedded body that is no picture: the folder's cover is taken instead.
        {.path = "Junk/01 Junk.mp3", .artist = "C", .album = "Junk", .cover = junk},
        {.path = "Plain/01 Plain.mp3", .artist = "D", .album = "Plain"},
        {.path = "Broken/01 Broken.mp3", .artist = "E", .album = "Broken"},
        // Pictures never taken: too many pixels, and formats a cover does not come in.
        {.path = "Huge/01 Huge.mp3",
         .artist = "F",
         .album = "Huge",
         .cover = (pictures_->Path() / "huge.png").string()},
        {.path = "Bitmap/01 Bitmap.mp3",
         .artist = "F",
         .album = "Bitmap",
         .cover = (pictures_->Path() / "bitmap.bmp").string()},
        {.path = "Targa/01 Targa.flac",
         .artist = "F",
         .album = "Targa",
         .cover = (pictures_->Path() / "targa.tga").string()},
    };
    // Every client must log in: the picture connection has to bring the password too.
    auto started = testsupport::RealMpd::Start({.password = kPassword});
    ASSERT_TRUE(started) << started.error().message;
    server_ = std::move(*started).release();
    const std::filesystem::path music = server_->MusicDirectory();
    ASSERT_TRUE(testsupport::WriteLibrary(music, songs));
    Write(music / "Folder/cover.jpg", Fixture("cover.png"));
    Write(music / "Junk/cover.jpg", Fixture("cover.png"));
    Write(music / "Broken/cover.jpg", "<html>no picture either</html>");
    ASSERT_TRUE(server_->Update());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete pictures_;
    pictures_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    mpd::Address address =
        mpd::ComposeAddress(server_->NetworkType(), server_->NetworkAddress(), server_->PortText());
    address.password = kPassword;
    auto conn = mpd::Connection::Open(address);
    ASSERT_TRUE(conn) << conn.error().message;
    conn_ = std::move(*conn);
    render::SetConnection(conn_.get());
    render::SetNotificationServer(&sink_);
    std::filesystem::create_directory(dir_.Path() / "cache");
    cache::SetCacheDir((dir_.Path() / "cache").string());
    Write(DefaultImage(), "the default picture");
    Configure(dir_.Path() / "not-here");
  }
  void TearDown() override {
    render::SetNotificationServer(nullptr);
    render::SetConnection(nullptr);
    conn_.reset();
    (void)config::GlobalStore().ReadContent("toml", "");
  }

  void Configure(const std::filesystem::path& musicDirectory) {
    const std::string toml = "MUSIC_DIRECTORY = \"" + musicDirectory.string() +
                             "\"\nDEFAULT_IMAGE_PATH = \"" + DefaultImage().string() + "\"\n";
    ASSERT_TRUE(config::GlobalStore().ReadContent("toml", toml));
  }
  std::filesystem::path DefaultImage() const { return dir_.Path() / "default.jpg"; }
  std::string Cached(const char* name) const { return (dir_.Path() / "cache" / name).string(); }

  static testsupport::RealMpd* server_;
  static testsupport::TempDir* pictures_;
  testsupport::TempDir dir_;
  std::unique_ptr<mpd::Connection> conn_;
  RecordingSink sink_;
};

testsupport::RealMpd* ServerPictureTest::server_ = nullptr;
testsupport::TempDir* ServerPictureTest::pictures_ = nullptr;

TEST_F(ServerPictureTest, PicturesComeWholeFromTheServer) {
  struct Case {
    const char* song;
    const char* cached;
    std::string picture;
  };
  const Case cases[] = {
      {"Small/01 Small.mp3", "A-Small.jpg", Fixture("cover.jpg")},
      // Three chunks of the server's 8 KiB.
      {"Large/01 Large.flac", "A-Large.jpg", LargeJpeg()},
      // Nothing embedded: the cover file of the song's folder.
      {"Folder/01 Bare.mp3", "B-Folder.jpg", Fixture("cover.png")},
      {"Junk/01 Junk.mp3", "C-Junk.jpg", Fixture("cover.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    sink_.sent.clear();
    EXPECT_EQ(render::GetImagePath(c.song), Cached(c.cached));
    EXPECT_EQ(Bytes(Cached(c.cached)), c.picture);
    EXPECT_THAT(sink_.sent, ElementsAre("Extracted Image Successfully"));
  }
  // No cache file is ever left half written.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path() / "cache"))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
}

TEST_F(ServerPictureTest, WithoutAPictureTheDefaultIsCachedQuietly) {
  // No picture at all, a folder cover that is no picture, a picture of too many pixels, and
  // pictures in formats a cover is not taken in: the default, as for a song file without one.
  for (const auto& [song, cached] : {std::pair{"Plain/01 Plain.mp3", "D-Plain.jpg"},
                                     {"Broken/01 Broken.mp3", "E-Broken.jpg"},
                                     {"Huge/01 Huge.mp3", "F-Huge.jpg"},
                                     {"Bitmap/01 Bitmap.mp3", "F-Bitmap.jpg"},
                                     {"Targa/01 Targa.flac", "F-Targa.jpg"}}) {
    SCOPED_TRACE(song);
    EXPECT_EQ(render::GetImagePath(song), DefaultImage().string());
    EXPECT_EQ(Bytes(Cached(cached)), "the default picture");
  }
  EXPECT_THAT(sink_.sent, IsEmpty());
}

TEST_F(ServerPictureTest, AReadableMusicDirectoryIsReadAsBefore) {
  // An empty folder that is there: its song files are missing, so no picture, and the
  // server is not asked instead.
  std::filesystem::create_directory(dir_.Path() / "empty");
  Configure(dir_.Path() / "empty");
  EXPECT_EQ(render::GetImagePath("Small/01 Small.mp3"), DefaultImage().string());
  EXPECT_EQ(Bytes(Cached("A-Small.jpg")), "the default picture");
  EXPECT_THAT(sink_.sent, IsEmpty());
}

TEST(ServerPictureFaultTest, AConnectionLostMidPictureIsOpenedAgainOnce) {
  testsupport::TempDir dir;
  FakeMpd fake;
  const std::string picture = Fixture("cover.jpg");
  const std::size_t half = picture.size() / 2;
  fake.OnCommand("lsinfo", "file: a.mp3\nArtist: A\nAlbum: B\n");
  fake.OnCommand("readpicture \"a.mp3\" \"0\"", Chunk(picture.size(), picture.substr(0, half)));
  std::atomic<bool> dropped{false};
  fake.OnCommand("readpicture \"a.mp3\" \"" + std::to_string(half) + "\"", [&](const std::string&) {
    if (!dropped.exchange(true)) return FakeMpd::Drop();
    return FakeMpd::Ok(Chunk(picture.size(), picture.substr(half)));
  });
  auto conn =
      mpd::Connection::Open(mpd::ComposeAddress("tcp", "127.0.0.1", std::to_string(fake.Port())));
  ASSERT_TRUE(conn) << conn.error().message;
  render::SetConnection(conn->get());
  cache::SetCacheDir(dir.Path().string());
  ASSERT_TRUE(config::GlobalStore().ReadContent(
      "toml", "MUSIC_DIRECTORY = \"" + (dir.Path() / "not-here").string() + "\"\n"));

  EXPECT_EQ(render::GetImagePath("a.mp3"), (dir.Path() / "A-B.jpg").string());
  EXPECT_EQ(Bytes(dir.Path() / "A-B.jpg"), picture);
  // The song's tags on the shared connection; the picture on one of its own, read again from
  // the start after the loss.
  const std::string first = "readpicture \"a.mp3\" \"0\"";
  const std::string rest = "readpicture \"a.mp3\" \"" + std::to_string(half) + "\"";
  EXPECT_THAT(fake.Received(), ElementsAre("lsinfo \"a.mp3\"", first, rest, first, rest));
  EXPECT_EQ(fake.ConnectionCount(), 3u);

  render::SetConnection(nullptr);
  (void)config::GlobalStore().ReadContent("toml", "");
}

}  // namespace
