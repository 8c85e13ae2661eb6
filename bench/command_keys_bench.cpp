// Key press to finished frame for the commands that change only the player's state: the real
// nalvo binary on a 200x60 pseudo-terminal against a real mpd whose queue holds 2,000 songs,
// the first two of them playing silence. Each key is pressed 100 times, every press undone by
// its counterpart (itself for the toggles, "N" after "n", "-" after "="), and timed from the
// byte written to the terminal until the emulated screen shows the new state in the status
// bar. The time covers the whole way: the pseudo-terminal, nalvo's command, the redraw that
// follows it with its requests to the server, and the frame's bytes.
//
// Counters per key: median_ms and worst_ms over the 100 presses (the counterpart presses are
// timed too and reported under their own key).
//
// The queue's keys ("o", "K", "J") are timed the same way over a library of 100,000 songs
// with the first 2,000 queued and the playing song moved to position 1,500, far below the
// first screen. Their mpd_ms counter is the server's share: the same requests nalvo makes for
// the key and its frame, sent by the least a client can do (RawClient), median of 100.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "raw_client.h"
#include "support.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kPresses = 100;
// The status bar's top edge carries the state and modes; the song line is the row below.
constexpr int kStatusRow = kRows - 5;
constexpr int kSongRow = kRows - 4;

bench::QueueServer& TheServer() {
  // A software mixer, so that the volume keys have something to change.
  static bench::QueueServer server(
      {.length = 2'000,
       .playable = 2,
       .mpdConfig = {"audio_output {\n  type \"null\"\n  name \"soft\"\n"
                     "  mixer_type \"software\"\n}"}});
  return server;
}

// One press and what the screen shows once it has been handled.
struct Press {
  std::string key;
  int row;
  std::string shows;
};

// A key to press and the frame that tells it was handled.
struct TimedKey {
  std::string key;
  std::function<bool()> shows;
};

// Presses the keys of `round` in turn, kPresses times over, each timed from the byte written
// to the terminal until its frame shows; reports median_ms and worst_ms under each key and
// times the iteration by `key`'s median. Then ends nalvo with Ctrl-C.
void PressRounds(benchmark::State& state, testsupport::PtyTerminal& nalvo, const std::string& key,
                 const std::vector<TimedKey>& round) {
  std::map<std::string, std::vector<double>> samples;
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      for (const TimedKey& press : round) {
        const auto start = Clock::now();
        nalvo.Type(press.key);
        if (!nalvo.WaitUntil(press.shows, 5s))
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
  nalvo.Type(testsupport::keys::Ctrl('c'));
  if (!nalvo.WaitExit() || nalvo.ExitCode() != 0) bench::Die("nalvo did not end cleanly on Ctrl-C");
}

// Pairs of presses that leave the player as they found it.
const std::map<std::string, std::vector<Press>> kRounds = {
    {"p", {{"p", kStatusRow, "[ Paused "}, {"p", kStatusRow, "[ Playing "}}},
    {"n", {{"n", kSongRow, "Silence 2"}, {"N", kSongRow, "Silence 1"}}},
    {"z", {{"z", kStatusRow, "Shuffle: On"}, {"z", kStatusRow, "Shuffle: Off"}}},
    {"r", {{"r", kStatusRow, "Repeat: On"}, {"r", kStatusRow, "Repeat: Off"}}},
    {"=", {{"=", kStatusRow, "Volume: 60"}, {"-", kStatusRow, "Volume: 50"}}},
    {"-", {{"-", kStatusRow, "Volume: 40"}, {"=", kStatusRow, "Volume: 50"}}},
};

void BM_KeyToFrame(benchmark::State& state, const std::string& key) {
  const bench::QueueServer& server = TheServer();
  server.Send("stop");
  server.Send("random 0");
  server.Send("repeat 0");
  server.Send("setvol 50");
  server.Send("play 0");
  if (!server.Playing()) bench::Die("the silent song does not play:\n" + server.Mpd().Log());

  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitUntil(
          [&] { return nalvo->Row(kSongRow).find("Silence 1") != std::string::npos; }))
    bench::Die("no first frame; the screen shows:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 5s);

  std::vector<TimedKey> round;
  for (const Press& press : kRounds.at(key)) {
    round.push_back({press.key, [&nalvo = *nalvo, press] {
                       return nalvo.Row(press.row).find(press.shows) != std::string::npos;
                     }});
  }
  PressRounds(state, *nalvo, key, round);
  server.Send("stop");
}

// The queue's keys over a large library. The playing song sits at kPlayingAt.
constexpr int kPlayingAt = 1'500;
constexpr int kFirstTableRow = 3 + 2;
constexpr int kLastTableRow = kRows - 5 - 2;

bench::QueueServer& TheLargeServer() {
  static bench::QueueServer server({.length = 100'000, .queued = 2'000, .playable = 2});
  return server;
}

// The screen line of the main table that shows `text`, or -1.
int TableLineOf(const testsupport::PtyTerminal& nalvo, const std::string& text) {
  for (int y = kFirstTableRow; y <= kLastTableRow; ++y)
    if (nalvo.Row(y).find(text) != std::string::npos) return y;
  return -1;
}

// A press of a queue key, and the line of the table the playing song is to show on after it
// (relative to where it was after "o"; "o" itself: anywhere in the table).
struct QueuePress {
  std::string key;
  std::optional<int> shift;
};

const std::map<std::string, std::vector<QueuePress>> kQueueRounds = {
    {"o", {{"g", std::nullopt}, {"o", 0}}},
    {"K", {{"K", -1}, {"J", 0}}},
    {"J", {{"J", +1}, {"K", 0}}},
};

// What the server does for each press, as nalvo asks it: "o" asks the status, and the frame
// after any command asks the current song and the status again; a move sends "move" (by id in
// nalvo; the same work) and the frame reads the changed queue whole.
std::vector<std::string> ServerShare(const std::string& key, bool undo) {
  if (key == "o") return {"status", "currentsong", "status"};
  const bool up = (key == "K") != undo;
  const int from = up ? kPlayingAt : kPlayingAt - 1;
  const std::string move = up ? "move " + std::to_string(from) + " " + std::to_string(from - 1)
                              : "move " + std::to_string(from) + " " + std::to_string(from + 1);
  return {move, "currentsong", "status", "playlistinfo"};
}

double MedianServerMs(const bench::QueueServer& server, const std::string& key) {
  bench::RawClient client(server.Mpd().Port());
  std::vector<double> times;
  for (int i = 0; i < kPresses; ++i) {
    for (const bool undo : {false, true}) {
      const auto start = Clock::now();
      for (const std::string& line : ServerShare(key, undo))
        if (!client.Ask(line)) bench::Die("mpd refused \"" + line + "\"");
      if (!undo)
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  return bench::Median(times);
}

void BM_QueueKeyToFrame(benchmark::State& state, const std::string& key) {
  bench::QueueServer& server = TheLargeServer();
  server.Send("stop");
  // Once: the first song goes far down the queue, where the first screen does not show it.
  static const bool moved = (server.Send("move 0 " + std::to_string(kPlayingAt)), true);
  (void)moved;
  server.Send("play " + std::to_string(kPlayingAt));
  if (!server.Playing()) bench::Die("the silent song does not play:\n" + server.Mpd().Log());

  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitUntil([&] { return TableLineOf(*nalvo, "Silence 2") == kFirstTableRow; }))
    bench::Die("no first frame; the screen shows:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 5s);
  // The playing row in the middle of the table, so that a move shows without scrolling: "o"
  // brings it to the bottom line, "j" scrolls it up, and "o" selects it again.
  // Each step is drawn before the next: the table settles its scrolling at the draw.
  for (const std::string& keys : {std::string("o"), std::string(25, 'j'), std::string("o")}) {
    nalvo->Type(keys);
    nalvo->WaitQuiet(300ms, 5s);
  }
  const int home = TableLineOf(*nalvo, "Silence 1");
  if (home < 0) bench::Die("\"o\" did not show the playing song:\n" + nalvo->Text());

  std::vector<TimedKey> round;
  for (const QueuePress& press : kQueueRounds.at(key)) {
    round.push_back({press.key, [&nalvo = *nalvo, press, home, key] {
                       if (!press.shift) return TableLineOf(nalvo, "Silence 2") == kFirstTableRow;
                       const int line = TableLineOf(nalvo, "Silence 1");
                       return key == "o" ? line >= 0 : line == home + *press.shift;
                     }});
  }
  PressRounds(state, *nalvo, key, round);
  state.counters[key + " mpd_ms"] = MedianServerMs(server, key);
  server.Send("stop");
}

BENCHMARK_CAPTURE(BM_QueueKeyToFrame, o, std::string("o"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueueKeyToFrame, K, std::string("K"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueueKeyToFrame, J, std::string("J"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_KeyToFrame, p, std::string("p"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, n, std::string("n"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, z, std::string("z"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, r, std::string("r"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, minus, std::string("-"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, equals, std::string("="))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
