// The whole program's start-up on a 100,000-song library against an mpd with default
// settings: the real nalvo binary, with a private home, in a 200×60 pseudo-terminal, from
// exec until its first frame is on the emulated screen (it has then read the library, the
// queue, the status and the current song and built its directory tree and artist index).
// Wall-clock time; compare it with BM_FindWindows_RawSocket and BM_ListAllInfo_RawSocket of
// listing_bench, the time the server itself takes to send the listing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support.h"
#include "support/library_database.h"
#include "support/nalvo_process.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using bench::Die;

constexpr std::size_t kSongs = 100'000;

void BM_StartUp_DefaultSettings(benchmark::State& state) {
  testsupport::TempDir dir;
  if (auto written = testsupport::WriteGeneratedDatabase(dir.Path() / "db", kSongs); !written)
    Die(written.error().message);
  auto server = testsupport::RealMpd::Start({.database = dir.Path() / "db"});
  if (!server) Die(server.error().message);

  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, **server);

  testsupport::PtyOptions terminal;
  terminal.cols = 200;
  terminal.rows = 60;
  for (auto _ : state) {
    auto nalvo = testsupport::StartNalvo(home, terminal);
    // The navigation bar's first entry is on screen from the first frame on.
    if (!nalvo->WaitForText("PlayList", std::chrono::seconds(60)))
      Die("no first frame; the screen shows:\n" + nalvo->Text() + "\n" + nalvo->Output());
    state.PauseTiming();
    nalvo->Type(testsupport::keys::Ctrl('c'));
    if (!nalvo->WaitExit() || nalvo->ExitCode() != 0) Die("nalvo did not quit cleanly");
    // Every start a first one: without the library kept by the last (warm_start_bench).
    std::filesystem::remove_all(home.Path() / ".cache" / "nalvo");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUp_DefaultSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
