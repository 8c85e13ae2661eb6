// The current song's cover over the terminal, as the real binary shows it against a real mpd:
// a private X server with a window standing for the terminal's ($WINDOWID), nalvo in a
// pseudo-terminal that reports 9 x 15-pixel cells. The picture lies over the image box, in
// the cover's colours; it follows song changes, the end of the queue and a resize; it goes
// into the terminal's window even when another window is active; it is gone when nalvo is;
// an X server that goes away costs the pictures, not the program; and a server whose music
// directory is not on this machine sends the picture itself.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache.h"
#include "e2e/e2e_support.h"
#include "render/image.h"
#include "render/lastfm.h"
#include "support/http_server.h"
#include "support/library_builder.h"
#include "support/temp_dir.h"
#include "support/x_client.h"
#include "support/x_server.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::XClient;

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 15;

// Where the cover lies for a terminal of `rows` rows: the image box is 17 x 9 cells at the
// left, 14 rows from the bottom; the default settings place and size it.
render::Placement CoverPlace(int rows) {
  return render::PlaceCover({0, rows - 14, 17, 9}, {kCellWidth, kCellHeight}, {});
}

// The colour of the middle of fixture picture `name` as the overlay shows it at `place`.
XClient::Rgb Middle(const char* name, const render::Placement& place) {
  auto image = render::LoadImage((testsupport::FixturePath("images") / name).string());
  if (!image) return {};
  const render::Image scaled = render::Scale(*image, place.width, place.height);
  const std::size_t at =
      (static_cast<std::size_t>(place.height / 2) * static_cast<std::size_t>(place.width) +
       static_cast<std::size_t>(place.width / 2)) *
      4;
  return {scaled.rgba[at], scaled.rgba[at + 1], scaled.rgba[at + 2]};
}

TEST(CoverArt, FollowsTheSongOverTheImageBox) {
  auto x = testsupport::XServer::Start();
  ASSERT_TRUE(x) << x.error().message;
  auto client = XClient::Connect((*x)->Display());
  ASSERT_NE(client, nullptr);
  const unsigned long terminal = client->CreateWindow(0, 0, 100 * kCellWidth, 30 * kCellHeight);
  const unsigned long other = client->CreateWindow(950, 600, 60, 60);
  client->SetActiveWindow(other);  // another program has the focus

  testsupport::TempDir cacheDir;
  auto session = StartSession({
      .prepare = [](testsupport::RealMpd& mpd) -> core::Result<void> {
        // Two albums with a picture each; the songs repeat, so each stays current.
        for (const testsupport::SongFile& song :
             {testsupport::SongFile{.path = "Pictures/One/01 One.mp3",
             .title = "One",
             .artist = "Pictures",
             .album = "One",
             .cover = "cover.jpg"},
              testsupport::SongFile{.path = "Pictures/Two/01 Two.flac",
              .title = "Two",
              .artist = "Pictures",
              .album = "Two",
              .cover = "cover.png"}}) {
          if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), song); !written)
            return written;
        }
        if (auto updated = mpd.Update(); !updated) return updated;
        return Commands(mpd, {"add \"Pictures\"", "repeat 1", "single 1", "play 0"});
      },
      .config = {"CACHE_DIR = \"" + cacheDir.Path().string() + "\""},
      .env = {{"DISPLAY", (*x)->Display()}, {"WINDOWID", std::to_string(terminal)}},
      .cellWidth = kCellWidth,
      .cellHeight = kCellHeight,
  });
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  // The picture lies where the box is, of its size, in the cover's colours.
  const auto shownAt = [&](const render::Placement& place) {
    return nalvo.WaitUntil([&] {
      const auto children = client->Children(terminal);
      return children.size() == 1 && children[0].viewable && children[0].x == place.x &&
             children[0].y == place.y && children[0].width == place.width &&
             children[0].height == place.height;
    });
  };
  const auto middleOf = [&](const render::Placement& place) {
    return client->Pixel(place.x + place.width / 2, place.y + place.height / 2);
  };
  const render::Placement small = CoverPlace(24);
  ASSERT_TRUE(shownAt(small)) << "no picture at the image box";
  EXPECT_EQ(middleOf(small), Middle("cover.jpg", small));
  EXPECT_TRUE(client->Children(other).empty());
  EXPECT_TRUE(std::filesystem::exists(cacheDir.Path() / "Pictures-One.jpg"));

  // The next song's cover replaces it.
  ASSERT_TRUE(mpd.Command("play 1"));
  ASSERT_TRUE(nalvo.WaitUntil([&] { return middleOf(small) == Middle("cover.png", small); }))
      << "the second cover never showed";

  // A larger terminal moves and grows the box: the picture follows, without a new lookup.
  nalvo.Resize(100, 30);
  const render::Placement large = CoverPlace(30);
  ASSERT_TRUE(shownAt(large)) << "the picture did not follow the box";
  EXPECT_EQ(middleOf(large), Middle("cover.png", large));

  // An empty queue leaves the box empty.
  ASSERT_TRUE(mpd.Command("clear"));
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    const auto children = client->Children(terminal);
    return children.size() == 1 && !children[0].viewable;
  })) << "the picture stayed";

  // With the X server gone the program goes on, keys and all.
  ASSERT_TRUE(Commands(mpd, {"add \"Pictures/One/01 One.mp3\"", "play 0"}));
  ASSERT_TRUE(shownAt(large));
  client.reset();
  (*x)->Stop();
  ASSERT_TRUE(Commands(mpd, {"add \"Pictures/Two/01 Two.flac\"", "play 1"}));
  nalvo.Type("2");
  EXPECT_TRUE(nalvo.WaitUntil([&] { return nalvo.Cell(1, 5).background == Palette(15); }))
      << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

// A server whose music directory is not on this machine sends the picture itself.
TEST(CoverArt, ARemoteServerSendsThePicture) {
  auto x = testsupport::XServer::Start();
  ASSERT_TRUE(x) << x.error().message;
  auto client = XClient::Connect((*x)->Display());
  ASSERT_NE(client, nullptr);
  const unsigned long terminal = client->CreateWindow(0, 0, 80 * kCellWidth, 24 * kCellHeight);
  testsupport::TempDir dir;
  auto session = StartSession({
      .prepare = [](testsupport::RealMpd& mpd) -> core::Result<void> {
        const testsupport::SongFile song{
            .path = "Far/Away/01 Away.mp3", .artist = "Far", .album = "Away", .cover = "cover.jpg"};
        if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), song); !written)
          return written;
        if (auto updated = mpd.Update(); !updated) return updated;
        return Commands(mpd, {"add \"Far\"", "repeat 1", "single 1", "play 0"});
      },
      .config = {"CACHE_DIR = \"" + dir.Path().string() + "\"",
                 "MUSIC_DIRECTORY = \"" + (dir.Path() / "not-here").string() + "\""},
      .env = {{"DISPLAY", (*x)->Display()}, {"WINDOWID", std::to_string(terminal)}},
      .cellWidth = kCellWidth,
      .cellHeight = kCellHeight,
  });
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
  const render::Placement place = CoverPlace(24);
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return client->Pixel(place.x + place.width / 2, place.y + place.height / 2) ==
           Middle("cover.jpg", place);
  })) << "the server's picture never showed";
  EXPECT_EQ(cache::ReadFile((dir.Path() / "Far-Away.jpg").string()).value_or("(none)"),
            cache::ReadFile(testsupport::FixturePath("images/cover.jpg").string()).value_or(""));
  ExpectQuitsOnCtrlC(nalvo);
}

// nalvo on an 80 x 24 terminal whose window is on a private X server, playing one song with
// a picture on repeat, with `config` added to its settings.
struct OneSongOnX {
  std::unique_ptr<testsupport::XServer> x;
  std::unique_ptr<XClient> client;
  unsigned long terminal = 0;
  testsupport::TempDir cacheDir;
  std::unique_ptr<Session> session;

  explicit OneSongOnX(std::vector<std::string> config = {}) {
    auto server = testsupport::XServer::Start();
    EXPECT_TRUE(server) << server.error().message;
    if (!server) return;
    x = std::move(*server);
    client = XClient::Connect(x->Display());
    EXPECT_NE(client, nullptr);
    if (!client) return;
    terminal = client->CreateWindow(0, 0, 80 * kCellWidth, 24 * kCellHeight);
    config.push_back("CACHE_DIR = \"" + cacheDir.Path().string() + "\"");
    auto started = StartSession({
        .prepare =
            [](testsupport::RealMpd& mpd) {
              return Commands(mpd, {"add \"Aurora Fields/Low Tide/01 Morning.mp3\"", "repeat 1",
                                    "single 1", "play 0"});
            },
        .config = std::move(config),
        .env = {{"DISPLAY", x->Display()}, {"WINDOWID", std::to_string(terminal)}},
        .cellWidth = kCellWidth,
        .cellHeight = kCellHeight,
    });
    EXPECT_TRUE(started) << started.error().message;
    if (started) session = std::move(*started);
  }
};

// Placement settings far too large for any window: the picture stops at the window's
// edges instead of taking all memory, and the program goes on.
TEST(CoverArt, AHugePlacementSettingKeepsThePictureInTheWindow) {
  OneSongOnX run({"IMAGE_WIDTH_EXTRA_X = 15000", "IMAGE_WIDTH_EXTRA_Y = 15000"});
  ASSERT_TRUE(run.session);
  testsupport::PtyTerminal& nalvo = *run.session->nalvo;
  const render::Placement place = CoverPlace(24);
  const int width = 80 * kCellWidth - place.x;
  const int height = 24 * kCellHeight - place.y;
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    const auto children = run.client->Children(run.terminal);
    return children.size() == 1 && children[0].viewable && children[0].x == place.x &&
           children[0].y == place.y && children[0].width == width && children[0].height == height;
  })) << "no picture inside the window";
  ExpectQuitsOnCtrlC(nalvo);
}

// When nalvo ends, its picture goes with it.
TEST(CoverArt, NothingIsLeftOnTheWindowAfterQuitting) {
  OneSongOnX run;
  ASSERT_TRUE(run.session);
  testsupport::PtyTerminal& nalvo = *run.session->nalvo;
  ASSERT_TRUE(nalvo.WaitUntil([&] { return run.client->Children(run.terminal).size() == 1; }));
  nalvo.Type("q");
  ASSERT_TRUE(nalvo.WaitExit()) << nalvo.Text();
  EXPECT_EQ(nalvo.ExitCode(), 0);
  EXPECT_TRUE(run.client->Children(run.terminal).empty());
}

// nalvo with Last.fm on at a server that accepts the request and never answers, playing a song
// without a picture: the lookup waits on Last.fm from the start.
struct StalledLastFm {
  testsupport::HttpServer lastFm;
  testsupport::TempDir dir;
  std::unique_ptr<Session> session;

  StalledLastFm() {
    lastFm.On("/2.0/", {.stall = true});
    EXPECT_TRUE(cache::WriteFileAtomically((dir.Path() / "default.jpg").string(), "x", 0644));
    std::filesystem::create_directory(dir.Path() / "cache");
    auto started = StartSession({
        .prepare =
            [](testsupport::RealMpd& mpd) {
              return Commands(mpd,
                              {"add \"Top Level Tune.flac\"", "repeat 1", "single 1", "play 0"});
            },
        .config = {"CACHE_DIR = \"" + (dir.Path() / "cache").string() + "\"",
                   "DEFAULT_IMAGE_PATH = \"" + (dir.Path() / "default.jpg").string() + "\"",
                   "GET_COVER_ART_FROM_LAST_FM = \"TRUE\"", "LASTFM_API_KEY = \"k\"",
                   "LASTFM_API_URL = \"" + lastFm.Url("/2.0/") + "\""},
    });
    EXPECT_TRUE(started) << started.error().message;
    if (!started) return;
    session = std::move(*started);
    EXPECT_TRUE(session->nalvo->WaitUntil([&] { return !lastFm.Requests().empty(); }))
        << "no request";
  }
};

// The hanging request holds neither the screen nor the keys, and the lookup gives up within
// its time limit with the default picture.
TEST(CoverArt, AStalledLastFmNeitherFreezesTheScreenNorLastsForEver) {
  StalledLastFm stalled;
  ASSERT_TRUE(stalled.session);
  testsupport::PtyTerminal& nalvo = *stalled.session->nalvo;
  const auto asked = std::chrono::steady_clock::now();

  for (const auto& [key, row] : {std::pair{"2", 1}, {"1", 0}, {"2", 1}, {"1", 0}}) {
    nalvo.Type(key);
    EXPECT_TRUE(
        nalvo.WaitUntil([&] { return nalvo.Cell(1, 4 + row).background == Palette(15); }, 2s))
        << "key " << key << "\n"
        << nalvo.Text();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);

  EXPECT_TRUE(
      nalvo.WaitUntil([&] { return NoticeSays(nalvo, "Falling Back to Default Image."); }, 30s))
      << nalvo.Text();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, render::kTransferTimeout + 5s);
  ExpectQuitsOnCtrlC(nalvo);
}

// Nor does it hold the way out.
TEST(CoverArt, QuittingDuringAStalledLastFmIsQuick) {
  StalledLastFm stalled;
  ASSERT_TRUE(stalled.session);
  testsupport::PtyTerminal& nalvo = *stalled.session->nalvo;
  const auto pressed = std::chrono::steady_clock::now();
  ExpectQuitsOnCtrlC(nalvo);
  ExpectRestored(nalvo);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 3s);
}

}  // namespace
}  // namespace e2e
