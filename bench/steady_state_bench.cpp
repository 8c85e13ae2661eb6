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
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mpd/connection.h"
#include "support/library_database.h"
#include "support/nalvo_process.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/silent_wav.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kQueueLength = 2'000;
constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr auto kMeasured = 30s;

// The one playable song: silence, long enough to outlast a measurement.
constexpr int kSilenceSeconds = 300;
constexpr const char* kSilenceAlbum = "Silent Minutes";  // only the queue's row shows it

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "steady_state_bench: %s\n", what.c_str());
  std::exit(1);
}

// CPU time a process has used so far (all its threads, user and system).
std::chrono::duration<double> ProcessCpu(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;  // one line
  std::getline(stat, text);
  // The command name in parentheses may hold spaces: the fields start after its ")".
  const auto close = text.rfind(')');
  if (close == std::string::npos) Die("cannot read /proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(close + 1));
  // Fields 3 (state) to 13 come before utime (14) and stime (15).
  std::string skipped;
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (!(fields >> user >> system)) Die("cannot parse /proc/" + std::to_string(pid) + "/stat");
  static const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return std::chrono::duration<double>(static_cast<double>(user + system) / ticksPerSecond);
}

// The server with its 2,000-song queue, the silent song first, started on first use and
// kept for the whole run; and a home whose configuration points nalvo at it.
struct Server {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RealMpd> mpd;
  testsupport::NalvoHome home;

  Server() {
    testsupport::GeneratedSong silence;
    silence.artist = "Test Tones";
    silence.album = kSilenceAlbum;
    silence.fileName = "silence.wav";
    silence.title = "Silence";
    silence.track = 1;
    silence.date = "2024";
    silence.genre = "Ambient";
    silence.format = "8000:16:1";
    silence.time = std::to_string(kSilenceSeconds) + ".000000";

    const auto music = dir.Path() / "music";
    if (auto written = testsupport::WriteSilentWav(music / silence.Uri(), kSilenceSeconds);
        !written)
      Die(written.error().message);

    std::vector<testsupport::GeneratedSong> songs = testsupport::GenerateSongs(kQueueLength - 1);
    songs.insert(songs.begin(), silence);
    if (auto written = testsupport::WriteDatabase(dir.Path() / "db", songs); !written)
      Die(written.error().message);
    auto started =
        testsupport::RealMpd::Start({.musicDirectory = music, .database = dir.Path() / "db"});
    if (!started) Die(started.error().message);
    mpd = std::move(*started);

    // One command list: one round trip for the whole queue.
    std::vector<mpd::Command> adds;
    adds.reserve(songs.size());
    for (const auto& song : songs) adds.push_back({"add", {song.Uri()}});
    auto conn = mpd::Connection::Open(
        mpd::ComposeAddress(mpd->NetworkType(), mpd->NetworkAddress(), mpd->PortText()));
    if (!conn) Die(conn.error().message);
    if (auto added = (*conn)->RunList(adds); !added)
      Die("filling the queue: " + added.error().message);

    testsupport::ConnectHomeTo(home, *mpd);
  }

  void Send(const std::string& line) const {
    if (auto reply = mpd->Command(line); !reply) Die(line + ": " + reply.error().message);
  }
  bool Playing() const {
    auto status = mpd->Command("status");
    return status && status->find("state: play\n") != std::string::npos;
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// Starts nalvo, waits for its first frame to settle, then measures it for kMeasured.
void MeasureSteadyState(benchmark::State& state, const Server& server) {
  auto nalvo = testsupport::StartNalvo(server.home, {.cols = kColumns, .rows = kRows});
  // The queue's rows and the status bar are drawn in the same frame.
  if (!nalvo->WaitUntil([&] {
        const std::string text = nalvo->Text();
        return text.find(kSilenceAlbum) != std::string::npos &&
               text.find("Shuffle:") != std::string::npos;
      }))
    Die("no first frame; the screen shows:\n" + nalvo->Text());
  // Start-up's own output (the terminal set-up, the first frames) is not steady state.
  nalvo->WaitQuiet(300ms, 5s);

  for (auto _ : state) {
    const std::size_t bytesBefore = nalvo->Output().size();
    const auto nalvoBefore = ProcessCpu(nalvo->Pid());
    const auto mpdBefore = ProcessCpu(server.mpd->Pid());
    const auto start = Clock::now();
    const auto end = start + kMeasured;
    // Keeps reading the terminal, so that nalvo never waits to write.
    nalvo->WaitUntil([&] { return Clock::now() >= end; }, kMeasured + 5s);
    const std::chrono::duration<double> wall = Clock::now() - start;
    const double nalvoCpu = (ProcessCpu(nalvo->Pid()) - nalvoBefore).count();
    const double mpdCpu = (ProcessCpu(server.mpd->Pid()) - mpdBefore).count();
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
  const Server& server = TheServer();
  server.Send("stop");
  MeasureSteadyState(state, server);
}

void BM_SteadyState_Playing(benchmark::State& state) {
  const Server& server = TheServer();
  server.Send("play 0");
  if (!server.Playing()) Die("the silent song does not play:\n" + server.mpd->Log());
  MeasureSteadyState(state, server);
  if (!server.Playing()) std::fprintf(stderr, "steady_state_bench: the song stopped playing\n");
  server.Send("stop");
}

BENCHMARK(BM_SteadyState_Stopped)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SteadyState_Playing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
