// Key press to frame for the stored playlists: the real nalvo binary on a 200x60
// pseudo-terminal against a real mpd with a 100,000-song library, 2,000 of them queued, and
// 500 stored playlists: "000 big" of 5,000 songs, the others of 20. Before each press another
// client changes a playlist, so that every press finds the playlists changed and reads them
// anew. Timed from the byte written to the terminal, 30 presses each:
//   "5"  the playlists view from the queue (undone by "1"), a song added to or taken from the
//        last playlist before, End pressed with it so that the last rows show: "5" until its
//        first frame (the list read last), "5 all" until the list read anew shows every
//        count, down to the last chunk's;
//   "l"  the 5,000-song playlist opened from the list (undone by "h"), its first two songs
//        swapped by another client before: "l" until its first frame (the songs read last, or
//        the loading line), "l all" until its songs read anew show.
// Counters: median_ms and worst_ms per key, and mpd_ms, the server's share: the requests
// nalvo makes for the key and its frames, sent by the least a client can do (RawClient),
// median of 30.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mpd/stored_playlists.h"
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
constexpr const char* kLastName = "list 499";  // last by name: counted in the last chunk

// The playlists, written as mpd keeps them (one song URI a line), before the server starts.
struct Playlists {
  testsupport::TempDir dir;
  std::string firstTitle;   // of the big playlist's first song
  std::string secondTitle;  // and of its second
  std::string anyUri;       // of a song of the library
  std::vector<std::string> names;

  Playlists() {
    // The library's generated songs, as QueueServer makes them after its two playable ones.
    const std::vector<testsupport::GeneratedSong> songs = testsupport::GenerateSongs(kLibrary - 2);
    firstTitle = songs[0].title;
    secondTitle = songs[1].title;
    anyUri = songs[0].Uri();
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
  std::function<bool()> shows;     // its first frame
  std::function<void()> before{};  // run before the timer starts
  std::function<bool()> done{};    // when given: the later frame that ends it, "<key> all"
  std::string typed{};             // what is typed, when more than the key
};

// Presses the keys of `round` in turn, kPresses times over, each timed from the byte written
// until its frame shows (and until the frame that ends it); reports median_ms and worst_ms
// under each key and times the iteration by `key`'s median.
void PressRounds(benchmark::State& state, testsupport::PtyTerminal& nalvo, const std::string& key,
                 const std::vector<TimedKey>& round) {
  std::map<std::string, std::vector<double>> samples;
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      for (const TimedKey& press : round) {
        if (press.before) press.before();
        const auto start = Clock::now();
        const auto since = [start] {
          return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        nalvo.Type(press.typed.empty() ? press.key : press.typed);
        if (!nalvo.WaitUntil(press.shows, 10s))
          bench::Die("\"" + press.key + "\" never showed its frame:\n" + nalvo.Text());
        samples[press.key].push_back(since());
        if (!press.done) continue;
        if (!nalvo.WaitUntil(press.done, 10s))
          bench::Die("\"" + press.key + "\" never ended:\n" + nalvo.Text());
        samples[press.key + " all"].push_back(since());
      }
    }
    state.SetIterationTime(bench::Median(samples.at(key)) / 1000);
  }
  for (const auto& [pressed, times] : samples) {
    state.counters[pressed + " median_ms"] = bench::Median(times);
    state.counters[pressed + " worst_ms"] = *std::max_element(times.begin(), times.end());
  }
}

// What nalvo asks the server for each key and the frames after it: the list, then one
// "listplaylist" each in command lists chunk by chunk; or the open playlist; then the current
// song and the status.
double MedianServerMs(const bench::QueueServer& server, const std::string& key) {
  std::vector<std::string> lines;
  if (key == "5") {
    lines.push_back("listplaylists");
    const std::vector<std::string>& names = ThePlaylists().names;
    for (const auto& [begin, end] : mpd::CountChunks(names.size())) {
      std::string list = "command_list_ok_begin\n";
      for (std::size_t i = begin; i < end; ++i) list += "listplaylist \"" + names[i] + "\"\n";
      lines.push_back(list + "command_list_end");
    }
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

// The first row of the screen that holds `text`; empty when none does.
std::string RowWith(const testsupport::PtyTerminal& nalvo, const std::string& text) {
  for (int y = 0; y < kRows; ++y)
    if (std::string row = nalvo.Row(y); row.find(text) != std::string::npos) return row;
  return {};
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
  // Another client adds a song to the last playlist before each press (or takes it out
  // again), and nalvo hears of it: every press reads anew rather than showing what it keeps,
  // and that playlist's count, which comes with the last chunk, tells the new list from the
  // old. On the list, nalvo reads it again at once, a chunk of counts a frame: the press
  // waits until that is over.
  auto grown = std::make_shared<bool>(false);
  const auto quiet = key == "5" ? 100ms : 400ms;
  const auto otherClient = [&server, &screen, grown, quiet] {
    server.Send(
        *grown
            ? std::string("playlistdelete \"") + kLastName + "\" " + std::to_string(kSmallPlaylist)
            : std::string("playlistadd \"") + kLastName + "\" \"" + ThePlaylists().anyUri + "\"");
    *grown = !*grown;
    screen.WaitQuiet(quiet, 3s);
  };
  std::vector<TimedKey> round;
  // The view seen once: every timed press finds a list it read before.
  nalvo->Type("5");
  if (!nalvo->WaitUntil(list, 10s)) bench::Die("no list of playlists:\n" + nalvo->Text());
  if (key == "5") {
    nalvo->Type("1");
    if (!nalvo->WaitUntil([&screen] { return RowHas(screen, "Silence 1"); }, 10s))
      bench::Die("no queue:\n" + nalvo->Text());
    const auto anyRows = [&screen] { return screen.Text().find(kLastName) != std::string::npos; };
    // The list as the server has it now, its last chunk counted.
    const auto allCounted = [&screen, grown] {
      const std::size_t songs = kSmallPlaylist + (*grown ? 1 : 0);
      return RowWith(screen, kLastName).find(std::to_string(songs) + " songs") != std::string::npos;
    };
    round = {{.key = "5",
              .shows = anyRows,
              .before = otherClient,
              .done = allCounted,
              .typed = "5" + std::string(testsupport::keys::kEnd)},
             {.key = "1", .shows = [&screen] { return RowHas(screen, "Silence 1"); }}};
  } else {
    // The big playlist's first two songs swap places before each press: its first row tells
    // the songs read anew from those it kept, which show at once.
    auto swapped = std::make_shared<bool>(false);
    const auto swap = [&server, &screen, swapped] {
      server.Send(std::string("playlistmove \"") + kBigName + "\" 0 1");
      *swapped = !*swapped;
      screen.WaitQuiet(400ms, 3s);
    };
    const std::string secondTitle = ThePlaylists().secondTitle;
    const auto songsShow = [&screen, firstTitle, secondTitle] {
      return (RowHas(screen, firstTitle) || RowHas(screen, secondTitle)) &&
             !RowHas(screen, " songs");
    };
    const auto readAnew = [&screen, firstTitle, secondTitle, swapped] {
      return RowHas(screen, *swapped ? secondTitle : firstTitle) && !RowHas(screen, " songs");
    };
    round = {{.key = "l",
              .shows = [&screen,
                        songsShow] { return RowHas(screen, "Loading playlist") || songsShow(); },
              .before = swap,
              .done = readAnew},
             {.key = "h", .shows = list}};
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
