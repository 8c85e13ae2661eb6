// Key press to finished frame for the stored playlists: the real nalvo binary on a 200x60
// pseudo-terminal against a real mpd with a 100,000-song library, 2,000 of them queued, and
// 500 stored playlists: "000 big" of 5,000 songs, the others of 20. Timed from the byte
// written to the terminal until the emulated screen shows the result, 30 presses each:
//   "5"  the playlists view from the queue (undone by "1"), the list with every count read
//        anew (another client changes the playlists before each press);
//   "l"  the 5,000-song playlist opened from the list (undone by "h").
// Counters: median_ms and worst_ms per key, and mpd_ms, the server's share: the requests
// nalvo makes for the key and its frame, sent by the least a client can do (RawClient),
// median of 30.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "raw_client.h"
#include "support.h"
#include "support/library_database.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kPresses = 30;
constexpr int kFirstTableRow = 3 + 2;
constexpr std::size_t kLibrary = 100'000;
constexpr int kPlaylists = 500;
constexpr std::size_t kBigPlaylist = 5'000;
constexpr std::size_t kSmallPlaylist = 20;
constexpr const char* kBigName = "000 big";

// The playlists, written as mpd keeps them (one song URI a line), before the server starts.
struct Playlists {
  testsupport::TempDir dir;
  std::string firstTitle;  // of the big playlist's first song
  std::vector<std::string> names;

  Playlists() {
    // The library's generated songs, as QueueServer makes them after its two playable ones.
    const std::vector<testsupport::GeneratedSong> songs = testsupport::GenerateSongs(kLibrary - 2);
    firstTitle = songs[0].title;
    Write(kBigName, songs, 0, kBigPlaylist);
    for (int i = 1; i < kPlaylists; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "list %03d", i);
      Write(name, songs, static_cast<std::size_t>(i) * kSmallPlaylist, kSmallPlaylist);
    }
  }

  void Write(const std::string& name, const std::vector<testsupport::GeneratedSong>& songs,
             std::size_t from, std::size_t count) {
    std::ofstream file(dir.Path() / (name + ".m3u"));
    for (std::size_t i = from; i < from + count; ++i) file << songs[i].Uri() << '\n';
    if (!file) bench::Die("could not write playlist " + name);
    names.push_back(name);
  }
};

Playlists& ThePlaylists() {
  static Playlists playlists;
  return playlists;
}

bench::QueueServer& TheServer() {
  static bench::QueueServer server(
      {.length = kLibrary,
       .queued = 2'000,
       .playable = 2,
       .mpdConfig = {"playlist_directory \"" + ThePlaylists().dir.Path().string() + "\""}});
  return server;
}

struct TimedKey {
  std::string key;
  std::function<bool()> shows;
  std::function<void()> before{};  // run before the timer starts
};

// Presses the keys of `round` in turn, kPresses times over, each timed from the byte written
// until its frame shows; reports median_ms and worst_ms under each key and times the
// iteration by `key`'s median.
void PressRounds(benchmark::State& state, testsupport::PtyTerminal& nalvo, const std::string& key,
                 const std::vector<TimedKey>& round) {
  std::map<std::string, std::vector<double>> samples;
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      for (const TimedKey& press : round) {
        if (press.before) press.before();
        const auto start = Clock::now();
        nalvo.Type(press.key);
        if (!nalvo.WaitUntil(press.shows, 10s))
          bench::Die("\"" + press.key + "\" never showed its frame:\n" + nalvo.Text());
        samples[press.key].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    state.SetIterationTime(bench::Median(samples.at(key)) / 1000);
  }
  for (const auto& [pressed, times] : samples) {
    state.counters[pressed + " median_ms"] = bench::Median(times);
    state.counters[pressed + " worst_ms"] = *std::max_element(times.begin(), times.end());
  }
}

// What nalvo asks the server for each key and the frame after it: the list with one
// "listplaylist" each in a command list, or the open playlist; then the current song and
// the status.
double MedianServerMs(const bench::QueueServer& server, const std::string& key) {
  std::vector<std::string> lines;
  if (key == "5") {
    lines.push_back("listplaylists");
    std::string list = "command_list_ok_begin\n";
    for (const std::string& name : ThePlaylists().names) list += "listplaylist \"" + name + "\"\n";
    list += "command_list_end";
    lines.push_back(list);
  } else {
    lines.push_back(std::string("listplaylistinfo \"") + kBigName + "\"");
  }
  lines.push_back("currentsong");
  lines.push_back("status");
  bench::RawClient client(server.Mpd().Port());
  std::vector<double> times;
  for (int i = 0; i < kPresses; ++i) {
    const auto start = Clock::now();
    for (const std::string& line : lines)
      if (!client.Ask(line)) bench::Die("mpd refused \"" + line.substr(0, 40) + "\"");
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return bench::Median(times);
}

bool RowHas(const testsupport::PtyTerminal& nalvo, const std::string& text) {
  return nalvo.Row(kFirstTableRow).find(text) != std::string::npos;
}

void BM_PlaylistKeyToFrame(benchmark::State& state, const std::string& key) {
  bench::QueueServer& server = TheServer();
  const std::string firstTitle = ThePlaylists().firstTitle;
  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitUntil([&] { return RowHas(*nalvo, "Silence 1"); }, 30s))
    bench::Die("no first frame; the screen shows:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 5s);

  testsupport::PtyTerminal& screen = *nalvo;
  const auto list = [&screen] {
    return RowHas(screen, kBigName) && RowHas(screen, std::to_string(kBigPlaylist) + " songs");
  };
  std::vector<TimedKey> round;
  if (key == "5") {
    // Another client saves or removes a playlist before each press, and nalvo hears of it:
    // every press reads the list and its counts anew rather than the one it keeps.
    const auto otherClient = [&server, &screen, saved = false]() mutable {
      server.Send(saved ? "rm \"zz scratch\"" : "save \"zz scratch\"");
      saved = !saved;
      screen.WaitQuiet(100ms, 2s);
    };
    round = {{"5", list, otherClient}, {"1", [&screen] { return RowHas(screen, "Silence 1"); }}};
  } else {
    nalvo->Type("5");
    if (!nalvo->WaitUntil(list, 10s)) bench::Die("no list of playlists:\n" + nalvo->Text());
    round = {
        {"l",
         [&screen, firstTitle] { return RowHas(screen, firstTitle) && !RowHas(screen, " songs"); }},
        {"h", list}};
  }
  PressRounds(state, *nalvo, key, round);
  state.counters[key + " mpd_ms"] = MedianServerMs(server, key);
  nalvo->Type(testsupport::keys::Ctrl('c'));
  if (!nalvo->WaitExit() || nalvo->ExitCode() != 0) bench::Die("nalvo did not end cleanly");
}

BENCHMARK_CAPTURE(BM_PlaylistKeyToFrame, open_view, std::string("5"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlaylistKeyToFrame, open_playlist, std::string("l"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
