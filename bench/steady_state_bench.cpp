// The main screen left alone: the real nalvo binary on a 200x60 pseudo-terminal against a
// real mpd whose queue holds 2,000 songs, measured for 30 s after its first frame has
// settled. Nothing is typed, so everything it does is the once-a-second redraw (each one
// asks the server for the whole queue, the current song and the status) and whatever else
// runs in the background.
//
// Figures, as counters:
//   nalvo_cpu_pct      nalvo's CPU (all threads, user + system) in % of one core
//   nalvo_cpu_ms/s     the same in ms of CPU per second
//   tty_bytes/s        what it wrote to the terminal per second
//   mpd_cpu_pct        the server's CPU over the same time, for comparison
//
// Two cases: the player stopped (nothing on the screen changes, so a frame that writes
// anything is wasted), and a song playing (the progress bar moves every second). The song
// that plays is a real silent WAV file; the other songs come from a generated database and
// have no files behind them, which is why one real file is needed. The CPU figures come from
// /proc/<pid>/stat and have the kernel's clock-tick resolution (10 ms), small next to 30 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr auto kMeasured = 30s;

using bench::Die;

// The server with its 2,000-song queue, the silent song first, started on first use and
// kept for the whole run.
bench::QueueServer& TheServer() {
  static bench::QueueServer server({.length = 2'000, .playable = 1});
  return server;
}

// Starts nalvo, waits for its first frame to settle, then measures it for kMeasured.
void MeasureSteadyState(benchmark::State& state, const bench::QueueServer& server) {
  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  // The queue's rows and the status bar are drawn in the same frame.
  if (!nalvo->WaitUntil([&] {
        const std::string text = nalvo->Text();
        return text.find(bench::kSilenceAlbum) != std::string::npos &&
               text.find("Shuffle:") != std::string::npos;
      }))
    Die("no first frame; the screen shows:\n" + nalvo->Text());
  // Start-up's own output (the terminal set-up, the first frames) is not steady state.
  nalvo->WaitQuiet(300ms, 5s);

  for (auto _ : state) {
    const std::size_t bytesBefore = nalvo->Output().size();
    const double nalvoBefore = bench::ProcessCpuSeconds(nalvo->Pid());
    const double mpdBefore = bench::ProcessCpuSeconds(server.Mpd().Pid());
    const auto start = Clock::now();
    const auto end = start + kMeasured;
    // Keeps reading the terminal, so that nalvo never waits to write.
    nalvo->WaitUntil([&] { return Clock::now() >= end; }, kMeasured + 5s);
    const std::chrono::duration<double> wall = Clock::now() - start;
    const double nalvoCpu = bench::ProcessCpuSeconds(nalvo->Pid()) - nalvoBefore;
    const double mpdCpu = bench::ProcessCpuSeconds(server.Mpd().Pid()) - mpdBefore;
    const auto bytes = static_cast<double>(nalvo->Output().size() - bytesBefore);

    state.SetIterationTime(wall.count());
    state.counters["nalvo_cpu_pct"] = 100 * nalvoCpu / wall.count();
    state.counters["nalvo_cpu_ms/s"] = 1000 * nalvoCpu / wall.count();
    state.counters["tty_bytes/s"] = bytes / wall.count();
    state.counters["mpd_cpu_pct"] = 100 * mpdCpu / wall.count();
  }

  nalvo->Type(testsupport::keys::Ctrl('c'));
  if (const auto status = nalvo->WaitExit(); !status || nalvo->ExitCode() != 0)
    std::fprintf(stderr, "steady_state_bench: nalvo did not end cleanly on Ctrl-C\n");
}

void BM_SteadyState_Stopped(benchmark::State& state) {
  const bench::QueueServer& server = TheServer();
  server.Send("stop");
  MeasureSteadyState(state, server);
}

void BM_SteadyState_Playing(benchmark::State& state) {
  const bench::QueueServer& server = TheServer();
  server.Send("play 0");
  if (!server.Playing()) Die("the silent song does not play:\n" + server.Mpd().Log());
  MeasureSteadyState(state, server);
  if (!server.Playing()) std::fprintf(stderr, "steady_state_bench: the song stopped playing\n");
  server.Send("stop");
}

BENCHMARK(BM_SteadyState_Stopped)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SteadyState_Playing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
