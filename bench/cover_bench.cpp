// The cover art as the user meets it: the real nalvo binary in a pseudo-terminal (80x24,
// 9 x 15-pixel cells) against a real mpd, drawing into a window of a private X server.
//
//   BM_SongChangeToPicture/cold    "n" to the next song, until the middle of the image box
//                                  shows its cover: the lookup (the song file's embedded
//                                  600x600 JPEG written to the cache), decoding, scaling and
//                                  the overlay
//   BM_SongChangeToPicture/cached  the same for albums already in the cache
//   BM_SongChangeToSymbols/cold    the same without X11, the cover drawn with block symbols
//                                  in the image box's cells (COVER_ART_PROTOCOL = "symbols",
//                                  24-bit colour), until the box's middle cell shows it
//   BM_SongChangeToSymbols/cached  the same for albums already in the cache
//   BM_KeyToFrame/lastfm_stalled   "z" until the status line shows the new mode, while the
//                                  renderer waits on a Last.fm that never answers
//   BM_KeyToFrame/lastfm_off       the same with nothing to wait for
// Counters: median_ms and worst_ms. A worst sample of 560-680 ms now and then is mpd's own:
// a client of its own sees mpd answer "next" that late about once in ten or twenty times,
// playing or paused, with nalvo not running.

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/image.h"
#include "support.h"
#include "support/http_server.h"
#include "support/library_builder.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"
#include "support/x_client.h"
#include "support/x_server.h"
#include "term/color.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::XClient;

constexpr int kAlbums = 20;
constexpr int kSide = 600;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 15;

// The colour at the middle of album `i`'s cover.
XClient::Rgb Colour(int i) {
  return {40 + i * 10, 220 - i * 9, (i * 53) % 256};
}

bool Near(const XClient::Rgb& a, const XClient::Rgb& b) {
  return std::abs(a.red - b.red) <= 12 && std::abs(a.green - b.green) <= 12 &&
         std::abs(a.blue - b.blue) <= 12;
}

// A 600x600 JPEG of noise (so that it decodes like a photograph, not like a flat colour)
// with a block of the album's colour in the middle.
void WriteCover(const std::string& path, int album) {
  std::mt19937 rng(static_cast<unsigned>(album));
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide * kSide * 3));
  const XClient::Rgb colour = Colour(album);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      unsigned char* p = &pixels[static_cast<std::size_t>((y * kSide + x) * 3)];
      const bool middle = std::abs(x - kSide / 2) < 120 && std::abs(y - kSide / 2) < 120;
      p[0] = middle ? static_cast<unsigned char>(colour.red) : static_cast<unsigned char>(rng());
      p[1] = middle ? static_cast<unsigned char>(colour.green) : static_cast<unsigned char>(rng());
      p[2] = middle ? static_cast<unsigned char>(colour.blue) : static_cast<unsigned char>(rng());
    }
  }
  if (!stbi_write_jpg(path.c_str(), kSide, kSide, 3, pixels.data(), 90))
    bench::Die("cannot write " + path);
}

struct Setup {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::XServer> x;
  std::unique_ptr<XClient> client;
  unsigned long terminal = 0;
  std::unique_ptr<testsupport::RealMpd> mpd;
  testsupport::HttpServer lastFm;

  Setup() {
    auto server = testsupport::XServer::Start();
    if (!server) bench::Die(server.error().message);
    x = std::move(*server);
    client = XClient::Connect(x->Display());
    if (!client) bench::Die("cannot reach the X server");
    terminal = client->CreateWindow(0, 0, 80 * kCellWidth, 24 * kCellHeight);

    auto started = testsupport::RealMpd::Start();
    if (!started) bench::Die(started.error().message);
    mpd = std::move(*started);
    std::vector<testsupport::SongFile> songs;
    for (int i = 0; i < kAlbums; ++i) {
      const std::string cover = (dir.Path() / ("cover" + std::to_string(i) + ".jpg")).string();
      WriteCover(cover, i);
      const std::string album = "Album " + std::to_string(100 + i);
      songs.push_back({.path = "Covers/" + album + "/01 Song.mp3",
                       .title = "Song " + album,
                       .artist = "Covers",
                       .album = album,
                       .cover = cover});
    }
    songs.push_back(
        {.path = "Plain/01 Plain.flac", .title = "Plain", .artist = "Plain", .album = "Plain"});
    if (auto written = testsupport::WriteLibrary(mpd->MusicDirectory(), songs); !written)
      bench::Die(written.error().message);
    if (auto updated = mpd->Update(); !updated) bench::Die(updated.error().message);
    lastFm.On("/2.0/", {.status = 200, .body = {}, .contentType = {}, .stall = true});
  }

  void Send(const std::string& line) const {
    if (auto reply = mpd->Command(line); !reply) bench::Die(line + ": " + reply.error().message);
  }

  // nalvo with a fresh cache and the given extra configuration, in the X server's window
  // unless `x11` is false.
  std::unique_ptr<testsupport::PtyTerminal> Start(const testsupport::NalvoHome& home,
                                                  std::vector<std::string> config,
                                                  bool x11 = true) {
    const auto cache = home.Path() / "cache";
    std::filesystem::create_directories(cache);
    config.push_back("CACHE_DIR = \"" + cache.string() + "\"");
    testsupport::ConnectHomeTo(home, *mpd, config);
    std::map<std::string, std::optional<std::string>> env = {
        {"DISPLAY", x->Display()}, {"WINDOWID", std::to_string(terminal)}};
    if (!x11)
      env = {{"DISPLAY", std::nullopt},
             {"WINDOWID", std::nullopt},
             {"TMUX", std::nullopt},
             {"COLORTERM", "truecolor"}};
    auto nalvo = testsupport::StartNalvo(home, {.cols = 80,
                                                .rows = 24,
                                                .cellWidth = kCellWidth,
                                                .cellHeight = kCellHeight,
                                                .env = std::move(env)});
    if (!nalvo->WaitForText("Shuffle:")) bench::Die("no first frame:\n" + nalvo->Text());
    return nalvo;
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void Report(benchmark::State& state, const std::vector<double>& samples) {
  state.SetIterationTime(bench::Median(samples) / 1000);
  state.counters["median_ms"] = bench::Median(samples);
  state.counters["worst_ms"] = *std::max_element(samples.begin(), samples.end());
  state.counters["samples"] = static_cast<double>(samples.size());
}

// Waits for `done`, looking at least every millisecond: what shows on the X server makes no
// output on the terminal that would wake a longer wait.
bool PollUntil(testsupport::PtyTerminal& nalvo, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    if (nalvo.WaitUntil(done, 1ms)) return true;
  }
  return false;
}

double TimeUntil(testsupport::PtyTerminal& nalvo, const std::string& key,
                 const std::function<bool()>& done, const std::string& what) {
  const auto start = Clock::now();
  nalvo.Type(key);
  if (!PollUntil(nalvo, done)) bench::Die(what + " never showed:\n" + nalvo.Text());
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Plays the albums in turn, twice, timing "n" until `showing` the album's cover: the first
// round fills the cache, the second finds every album in it. `config` is nalvo's, over X11
// or not.
void MeasureSongChanges(
    benchmark::State& state, bool cached, std::vector<std::string> config, bool x11,
    const std::function<std::function<bool()>(testsupport::PtyTerminal&, int)>& showing) {
  Setup& setup = TheSetup();
  setup.Send("clear");
  setup.Send("add \"Covers\"");
  for (const char* line : {"repeat 1", "single 1", "random 0", "play 0"}) setup.Send(line);
  testsupport::NalvoHome home;
  auto nalvo = setup.Start(home, std::move(config), x11);
  if (!PollUntil(*nalvo, showing(*nalvo, 0)))
    bench::Die("the first cover never showed:\n" + nalvo->Text());

  std::vector<double> cold;
  std::vector<double> warm;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      for (int step = 1; step <= kAlbums; ++step) {
        const int album = step % kAlbums;
        const double ms = TimeUntil(*nalvo, "n", showing(*nalvo, album), "the cover");
        (round == 0 && album != 0 ? cold : warm).push_back(ms);
      }
    }
    Report(state, cached ? warm : cold);
  }
  nalvo->Type(testsupport::keys::Ctrl('c'));
  nalvo->WaitExit();
}

void BM_SongChangeToPicture(benchmark::State& state, bool cached) {
  const render::Placement place = render::PlaceCover({0, 10, 17, 9}, {kCellWidth, kCellHeight}, {});
  MeasureSongChanges(state, cached, {}, true, [place](testsupport::PtyTerminal&, int album) {
    return [place, album] {
      return Near(TheSetup().client->Pixel(place.x + place.width / 2, place.y + place.height / 2),
                  Colour(album));
    };
  });
}

void BM_SongChangeToSymbols(benchmark::State& state, bool cached) {
  MeasureSongChanges(state, cached, {"COVER_ART_PROTOCOL = \"symbols\""}, false,
                     [](testsupport::PtyTerminal& nalvo, int album) {
                       // The middle of the box's inside (15 x 7 cells from (1, 11)).
                       return [&nalvo, album] {
                         const term::Color shown = nalvo.Cell(8, 14).background;
                         if (!shown.IsRgb()) return false;
                         const auto [r, g, b] = shown.RGB();
                         return Near({r, g, b}, Colour(album));
                       };
                     });
}

void BM_KeyToFrame(benchmark::State& state, bool stalled) {
  Setup& setup = TheSetup();
  setup.Send("clear");
  setup.Send("add \"Plain\"");
  for (const char* line : {"repeat 1", "single 1", "random 0", "play 0"}) setup.Send(line);
  testsupport::NalvoHome home;
  const std::filesystem::path defaultImage = home.Path() / "default.jpg";
  std::vector<std::string> config = {"DEFAULT_IMAGE_PATH = \"" + defaultImage.string() + "\""};
  if (stalled) {
    config.insert(config.end(), {"GET_COVER_ART_FROM_LAST_FM = \"TRUE\"", "LASTFM_API_KEY = \"k\"",
                                 "LASTFM_API_URL = \"" + setup.lastFm.Url("/2.0/") + "\""});
  }
  const std::size_t asked = setup.lastFm.Requests().size();
  auto nalvo = setup.Start(home, config);
  if (stalled && !nalvo->WaitUntil([&] { return setup.lastFm.Requests().size() > asked; }))
    bench::Die("Last.fm was never asked");
  nalvo->WaitQuiet(200ms, 5s);

  std::vector<double> samples;
  const auto shows = [&](const char* text) {
    return [&nalvo, text] { return nalvo->Row(19).find(text) != std::string::npos; };
  };
  for (auto _ : state) {
    // Well inside the stalled request's 15 seconds.
    for (int i = 0; i < 40; ++i) {
      samples.push_back(TimeUntil(*nalvo, "z", shows("Shuffle: On"), "shuffle on"));
      samples.push_back(TimeUntil(*nalvo, "z", shows("Shuffle: Off"), "shuffle off"));
    }
    Report(state, samples);
  }
  nalvo->Type(testsupport::keys::Ctrl('c'));
  nalvo->WaitExit();
}

BENCHMARK_CAPTURE(BM_SongChangeToPicture, cold, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongChangeToPicture, cached, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongChangeToSymbols, cold, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongChangeToSymbols, cached, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, lastfm_stalled, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, lastfm_off, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
