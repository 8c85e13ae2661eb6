// Covers that would cost more memory than a picture should, shown by the real binary on a
// machine short of memory (its address space limited): a picture of 16384 x 16384 pixels
// from the server or from Last.fm gives the default picture, and the program goes on; a
// 4000 x 4000 JPEG, the size of a large real cover, is shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cache/cache.h"
#include "e2e/e2e_support.h"
#include "render/image.h"
#include "support/http_server.h"
#include "support/library_builder.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "support/x_client.h"
#include "support/x_server.h"

namespace e2e {
namespace {

using testsupport::XClient;

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 15;
// Room for the program, its threads and a scaled cover, and even for one huge picture decoded
// once, but not for it decoded and copied.
constexpr std::size_t kAddressSpace = std::size_t{5} << 29;

// A private X server with a window standing for the terminal's.
struct Screen {
  std::unique_ptr<testsupport::XServer> x;
  std::unique_ptr<XClient> client;
  unsigned long terminal = 0;

  Screen() {
    auto started = testsupport::XServer::Start();
    EXPECT_TRUE(started) << started.error().message;
    if (!started) return;
    x = std::move(*started);
    client = XClient::Connect(x->Display());
    EXPECT_NE(client, nullptr);
    if (client) terminal = client->CreateWindow(0, 0, 80 * kCellWidth, 24 * kCellHeight);
  }

  // Starts nalvo on this screen, short of memory, with `config` besides the cache folder.
  core::Result<std::unique_ptr<Session>> Start(
      std::function<core::Result<void>(testsupport::RealMpd&)> prepare,
      std::vector<std::string> config) {
    return StartSession({
        .prepare = std::move(prepare),
        .config = std::move(config),
        .env = {{"DISPLAY", x->Display()}, {"WINDOWID", std::to_string(terminal)}},
        .cellWidth = kCellWidth,
        .cellHeight = kCellHeight,
        .addressSpace = kAddressSpace,
    });
  }

  // The colour in the middle of the cover as it lies over the image box.
  XClient::Rgb Middle() const {
    const render::Placement place =
        render::PlaceCover({0, 24 - 14, 17, 9}, {kCellWidth, kCellHeight}, {});
    return client->Pixel(place.x + place.width / 2, place.y + place.height / 2);
  }
};

bool Near(const XClient::Rgb& shown, const XClient::Rgb& expected) {
  return std::abs(shown.red - expected.red) <= 8 && std::abs(shown.green - expected.green) <= 8 &&
         std::abs(shown.blue - expected.blue) <= 8;
}

// A song whose file carries `picture` as its cover, playing on repeat.
std::function<core::Result<void>(testsupport::RealMpd&)> Playing(std::filesystem::path picture) {
  return [picture = std::move(picture)](testsupport::RealMpd& mpd) -> core::Result<void> {
    const testsupport::SongFile song{
        .path = "Big/Cover/01 Big.mp3", .artist = "Big", .album = "Cover", .cover = picture};
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), song); !written) return written;
    if (auto updated = mpd.Update(); !updated) return updated;
    return Commands(mpd, {"add \"Big\"", "repeat 1", "single 1", "play 0"});
  };
}

const XClient::Rgb kRed{220, 30, 40};
const XClient::Rgb kBlue{30, 40, 220};

TEST(CoverBudget, AHugePictureGivesTheDefaultPictureAndTheProgramGoesOn) {
  testsupport::TempDir dir;
  const std::string huge = testsupport::GreyPng(16384, 16384);
  ASSERT_TRUE(cache::WriteFileAtomically((dir.Path() / "huge.png").string(), huge, 0644));
  ASSERT_TRUE(cache::WriteFileAtomically((dir.Path() / "default.jpg").string(),
                                         testsupport::SolidJpeg(64, 64, 30, 40, 220), 0644));
  testsupport::HttpServer lastFm;
  lastFm.On("/huge.png", {200, huge, "image/png"});
  lastFm.On("/2.0/", {200,
                      R"({"album":{"name":"Cover","image":[{"#text":")" + lastFm.Url("/huge.png") +
                          R"(","size":"mega"}]}})",
                      "application/json"});
  struct Case {
    const char* name;
    std::function<core::Result<void>(testsupport::RealMpd&)> prepare;
    std::vector<std::string> config;
  };
  const std::string defaultImage =
      "DEFAULT_IMAGE_PATH = \"" + (dir.Path() / "default.jpg").string() + "\"";
  const Case cases[] = {
      // The server sends it ("readpicture"): the music directory is not on this machine.
      {"from the server",
       Playing(dir.Path() / "huge.png"),
       {defaultImage, "CACHE_DIR = \"" + (dir.Path() / "server").string() + "\"",
        "MUSIC_DIRECTORY = \"" + (dir.Path() / "not-here").string() + "\""}},
      // The song file has none: Last.fm's picture is fetched.
      {"from Last.fm",
       [](testsupport::RealMpd& mpd) {
         return Commands(mpd, {"add \"Top Level Tune.flac\"", "repeat 1", "single 1", "play 0"});
       },
       {defaultImage, "CACHE_DIR = \"" + (dir.Path() / "lastfm").string() + "\"",
        "GET_COVER_ART_FROM_LAST_FM = \"TRUE\"", "LASTFM_API_KEY = \"k\"",
        "LASTFM_API_URL = \"" + lastFm.Url("/2.0/") + "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(dir.Path() / "server");
    std::filesystem::create_directory(dir.Path() / "lastfm");
    Screen screen;
    ASSERT_TRUE(screen.client);
    auto session = screen.Start(c.prepare, c.config);
    ASSERT_TRUE(session) << session.error().message;
    testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
    EXPECT_TRUE(nalvo.WaitUntil([&] { return Near(screen.Middle(), kBlue); }))
        << "the default picture never showed; exit status "
        << nalvo.WaitExit(std::chrono::milliseconds(0)).value_or(-1) << "\n"
        << nalvo.Text();
    nalvo.Type("2");
    EXPECT_TRUE(nalvo.WaitUntil([&] { return nalvo.Cell(1, 5).background == Palette(15); }))
        << nalvo.Text();
    ExpectQuitsOnCtrlC(nalvo);
  }
}

TEST(CoverBudget, ALargeJpegCoverIsShown) {
  testsupport::TempDir dir;
  ASSERT_TRUE(cache::WriteFileAtomically((dir.Path() / "large.jpg").string(),
                                         testsupport::SolidJpeg(4000, 4000, 220, 30, 40), 0644));
  Screen screen;
  ASSERT_TRUE(screen.client);
  auto session = screen.Start(Playing(dir.Path() / "large.jpg"),
                              {"CACHE_DIR = \"" + dir.Path().string() + "\""});
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
  EXPECT_TRUE(nalvo.WaitUntil([&] { return Near(screen.Middle(), kRed); }))
      << "the cover never showed\n"
      << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
