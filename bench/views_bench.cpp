// The views and the search bar on a 100,000-song library: the real nalvo binary on a 200x60
// pseudo-terminal against a real mpd, each key timed from the byte written to the terminal
// until the emulated screen shows its result (the whole way: the pseudo-terminal, the
// handler, the redraw with its requests to the server, the frame's bytes).
//
//   BM_KeyToFrame/search_char   one character typed in the library search, until the
//                               suggestions show (the first character: the most matches)
//   BM_KeyToFrame/search_enter  Enter on an artist's name, until the grouped result shows
//   BM_KeyToFrame/filter_char   one character typed in the live filter of a 2,000-song folder,
//                               until the sixteen best matches show
//   BM_KeyToFrame/files_key     "2" from the play queue into a folder of 500 songs, until
//                               its rows show
// Counters: median_ms and worst_ms over the presses.
//
//   BM_IdleCpu/files            nalvo's CPU while the file view shows the 500-song folder,
//   BM_IdleCpu/queue            and while the play queue (2,000 songs) shows, over 10 s
//                               without a key: the once-a-second redraw and nothing else.
//   BM_RequestsPerDraw          round trips to the server per draw of the 500-song folder,
//                               counted by a scripted server that serves such a library.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;

constexpr int kColumns = 200;
constexpr int kRows = 60;
// The main table's first inner cell, and the search bar's text and first suggestion rows.
constexpr int kTableX = 19;
constexpr int kTableY = 5;
constexpr int kBarRow = 1;
constexpr int kSuggestionRow = 2;

constexpr const char* kBigArtist = "Zz Big Folder";
constexpr const char* kMidArtist = "Zz Mid Folder";

// One album of `count` songs titled "Tune 0001" ... by `artist`.
std::vector<testsupport::GeneratedSong> Album(const std::string& artist, std::size_t count) {
  std::vector<testsupport::GeneratedSong> songs(count);
  for (std::size_t i = 0; i < count; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Tune %04zu", i + 1);
    songs[i].artist = artist;
    songs[i].album = "Album";
    songs[i].title = title;
    songs[i].fileName = std::string(title) + ".flac";
    songs[i].track = i + 1;
    songs[i].date = "2024";
    songs[i].genre = "Ambient";
    songs[i].format = "44100:16:2";
    songs[i].time = "200.000000";
  }
  return songs;
}

bench::QueueServer& TheServer() {
  static bench::QueueServer server([] {
    std::vector<testsupport::GeneratedSong> extra = Album(kBigArtist, 2'000);
    std::vector<testsupport::GeneratedSong> mid = Album(kMidArtist, 500);
    extra.insert(extra.end(), mid.begin(), mid.end());
    return bench::QueueOptions{
        .length = 100'000, .queued = 2'000, .playable = 1, .extra = std::move(extra)};
  }());
  return server;
}

void Report(benchmark::State& state, const std::vector<double>& samples) {
  state.SetIterationTime(bench::Median(samples) / 1000);
  state.counters["median_ms"] = bench::Median(samples);
  state.counters["worst_ms"] = *std::max_element(samples.begin(), samples.end());
  state.counters["presses"] = static_cast<double>(samples.size());
}

// Waits for `done`, or ends the program saying what never showed.
void Expect(PtyTerminal& nalvo, const std::function<bool()>& done, const std::string& what) {
  if (!nalvo.WaitUntil(done, 20s)) bench::Die(what + " never showed:\n" + nalvo.Text());
}

// Types `keys` and returns how long until `done` held, in milliseconds.
double Time(PtyTerminal& nalvo, const std::string& keys, const std::function<bool()>& done,
            const std::string& what) {
  const auto start = Clock::now();
  nalvo.Type(keys);
  Expect(nalvo, done, what);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Shows(const PtyTerminal& nalvo, int row, const std::string& text) {
  return nalvo.Row(row).find(text) != std::string::npos;
}

bool NavbarAt(const PtyTerminal& nalvo, int row) {
  return nalvo.Cell(1, 4 + row).background == term::Color::Palette(15);
}

std::unique_ptr<PtyTerminal> Start() {
  auto nalvo = testsupport::StartNalvo(TheServer().Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitForText("Shuffle:", 60s)) bench::Die("no first frame:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 10s);
  return nalvo;
}

// From anywhere in the file view: the top folder, then the folder of `artist`'s one album,
// found with the live filter.
void OpenAlbumOf(PtyTerminal& nalvo, const std::string& artist) {
  nalvo.Type("2");
  Expect(
      nalvo, [&] { return NavbarAt(nalvo, 1); }, "the file view");
  nalvo.Type("hhh/" + artist);
  Expect(
      nalvo, [&] { return Shows(nalvo, kTableY, artist); }, "the filtered artist");
  nalvo.Type("\r");
  nalvo.WaitQuiet(100ms);
  nalvo.Type("l");
  Expect(
      nalvo, [&] { return Shows(nalvo, kTableY, "Album"); }, "the artist's album");
  nalvo.Type("l");
  Expect(
      nalvo, [&] { return Shows(nalvo, kTableY, "Tune") || Shows(nalvo, kTableY + 1, "Tune"); },
      "the album's songs");
  nalvo.Type("g");
  Expect(
      nalvo, [&] { return Shows(nalvo, kTableY, "Tune 0001"); }, "the album's first song");
}

void BM_SearchChar(benchmark::State& state) {
  auto nalvo = Start();
  std::vector<double> samples;
  // The first suggestion covers the bar's bottom edge from its second cell on.
  const auto suggestions = [&] { return !nalvo->Row(kSuggestionRow).starts_with("╚═══"); };
  for (auto _ : state) {
    nalvo->Type("?");
    Expect(
        *nalvo, [&] { return nalvo->Row(kBarRow).starts_with("║"); }, "the search bar's focus");
    for (int i = 0; i < 50; ++i) {
      samples.push_back(Time(*nalvo, "e", suggestions, "the suggestions"));
      nalvo->Type(testsupport::keys::kBackspace);
      Expect(
          *nalvo, [&] { return !suggestions(); }, "the closed suggestions");
    }
    Report(state, samples);
  }
}

void BM_SearchEnter(benchmark::State& state) {
  auto nalvo = Start();
  std::vector<double> samples;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      nalvo->Type("1");
      Expect(
          *nalvo, [&] { return NavbarAt(*nalvo, 0); }, "the play queue");
      nalvo->Type(std::string("?") + kMidArtist);
      Expect(
          *nalvo, [&] { return Shows(*nalvo, kSuggestionRow, kMidArtist); }, "the suggestion");
      nalvo->Type("\r");  // takes the suggestion
      Expect(
          *nalvo, [&] { return !Shows(*nalvo, kSuggestionRow, kMidArtist); }, "the pick");
      samples.push_back(Time(
          *nalvo, "\r", [&] { return Shows(*nalvo, kTableY, "Artists :"); }, "the result"));
    }
    Report(state, samples);
  }
}

void BM_FilterChar(benchmark::State& state) {
  auto nalvo = Start();
  OpenAlbumOf(*nalvo, kBigArtist);
  std::vector<double> samples;
  // The sixteen best matches: the seventeenth row stays empty.
  const auto filtered = [&] {
    return Shows(*nalvo, kTableY + 15, "Tune") && !Shows(*nalvo, kTableY + 16, "Tune");
  };
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      nalvo->Type("/");
      Expect(
          *nalvo, [&] { return nalvo->Row(kBarRow).starts_with("║"); }, "the filter's focus");
      samples.push_back(Time(*nalvo, "7", filtered, "the matches"));
      nalvo->Type(testsupport::keys::kEscape);
      Expect(
          *nalvo, [&] { return Shows(*nalvo, kTableY + 16, "Tune"); }, "the whole folder");
    }
    Report(state, samples);
  }
}

void BM_FilesKey(benchmark::State& state) {
  auto nalvo = Start();
  OpenAlbumOf(*nalvo, kMidArtist);
  std::vector<double> samples;
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      nalvo->Type("1");
      Expect(
          *nalvo, [&] { return NavbarAt(*nalvo, 0) && !Shows(*nalvo, kTableY, "Tune 0001"); },
          "the play queue");
      samples.push_back(Time(
          *nalvo, "2", [&] { return NavbarAt(*nalvo, 1) && Shows(*nalvo, kTableY, "Tune 0001"); },
          "the folder"));
    }
    Report(state, samples);
  }
}

void BM_IdleCpu(benchmark::State& state, bool files) {
  auto nalvo = Start();
  if (files) OpenAlbumOf(*nalvo, kMidArtist);
  nalvo->WaitQuiet(500ms, 10s);
  for (auto _ : state) {
    const double before = bench::ProcessCpuSeconds(nalvo->Pid());
    const auto start = Clock::now();
    nalvo->WaitUntil([&] { return Clock::now() - start >= 10s; }, 15s);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = bench::ProcessCpuSeconds(nalvo->Pid()) - before;
    state.SetIterationTime(wall);
    state.counters["nalvo_cpu_ms/s"] = 1000 * cpu / wall;
  }
}

// A scripted server with one folder of 500 songs; the draws of the file view showing it are
// counted in round trips: a command list is one, any other command line one more.
void BM_RequestsPerDraw(benchmark::State& state) {
  using testsupport::FakeMpd;
  FakeMpd mpd;
  std::string listing;
  for (const testsupport::GeneratedSong& song : Album(kMidArtist, 500))
    listing += "file: " + song.Uri() + "\nTitle: " + song.title + "\nArtist: " + song.artist +
               "\nAlbum: " + song.album + "\n";
  mpd.OnCommand("listallinfo", [listing](const std::string& line) {
    if (line == "listallinfo \"/\"") return FakeMpd::Ok(listing);
    const std::string uri = line.substr(13, line.size() - 14);
    return FakeMpd::Ok("file: " + uri + "\nTitle: T\nArtist: A\nAlbum: B\n");
  });
  mpd.OnCommand("status", "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
  mpd.OnCommand("currentsong", "");
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto nalvo = testsupport::StartNalvo(home, {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitForText("Shuffle:")) bench::Die("no first frame:\n" + nalvo->Text());
  nalvo->Type("2ll");
  Expect(
      *nalvo, [&] { return Shows(*nalvo, kTableY + 1, "T "); }, "the folder");

  for (auto _ : state) {
    const std::size_t from = mpd.Received().size();
    nalvo->WaitUntil([] { return false; }, 4500ms);  // four or five redraws
    const std::vector<std::string> lines = mpd.Received();
    // Whole draws only: from the first "currentsong" to the last.
    std::vector<std::size_t> starts;
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i] == "currentsong") starts.push_back(i);
    if (starts.size() < 2) bench::Die("no two draws in the scripted server's log");
    int trips = 0;
    bool inList = false;
    for (std::size_t i = starts.front(); i < starts.back(); ++i) {
      if (lines[i] == "command_list_ok_begin") {
        inList = true;
        ++trips;
      } else if (lines[i] == "command_list_end") {
        inList = false;
      } else if (!inList) {
        ++trips;
      }
    }
    const double draws = static_cast<double>(starts.size() - 1);
    state.counters["draws"] = draws;
    state.counters["round_trips/draw"] = trips / draws;
    // Less the status bar's "currentsong" and "status".
    state.counters["file_view_trips/draw"] = trips / draws - 2;
  }
}

BENCHMARK(BM_SearchChar)
    ->Name("BM_KeyToFrame/search_char")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEnter)
    ->Name("BM_KeyToFrame/search_enter")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterChar)
    ->Name("BM_KeyToFrame/filter_char")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilesKey)
    ->Name("BM_KeyToFrame/files_key")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, files, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleCpu, queue, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RequestsPerDraw)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
