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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

  std::map<std::string, std::vector<double>> samples;
  for (auto _ : state) {
    for (int i = 0; i < kPresses; ++i) {
      for (const Press& press : kRounds.at(key)) {
        const auto start = Clock::now();
        nalvo->Type(press.key);
        if (!nalvo->WaitUntil(
                [&] { return nalvo->Row(press.row).find(press.shows) != std::string::npos; }, 5s))
          bench::Die("\"" + press.key + "\" never showed \"" + press.shows + "\":\n" +
                     nalvo->Text());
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

  nalvo->Type(testsupport::keys::Ctrl('c'));
  if (!nalvo->WaitExit() || nalvo->ExitCode() != 0)
    bench::Die("nalvo did not end cleanly on Ctrl-C");
  server.Send("stop");
}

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
