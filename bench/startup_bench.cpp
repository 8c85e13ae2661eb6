// The whole program's start-up on a 100,000-song library against an mpd with default
// settings: the real nalvo binary, with a private home, from exec until it has read the
// library, the status and the current song and exited. Wall-clock time; compare it with
// BM_FindWindows_RawSocket and BM_ListAllInfo_RawSocket of listing_bench, the time the
// server itself takes to send the listing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/library_database.h"
#include "support/nalvo_process.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kSongs = 100'000;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
  std::exit(1);
}

void BM_StartUp_DefaultSettings(benchmark::State& state) {
  testsupport::TempDir dir;
  if (auto written = testsupport::WriteGeneratedDatabase(dir.Path() / "db", kSongs); !written)
    Die(written.error().message);
  auto server = testsupport::RealMpd::Start({.database = dir.Path() / "db"});
  if (!server) Die(server.error().message);

  testsupport::NalvoHome home;
  home.WriteMpdConf("music_directory \"" + (*server)->MusicDirectory().string() + "\"\n");
  home.WriteConfig("toml", "NETWORK_TYPE = \"tcp\"\nNETWORK_ADDRESS = \"127.0.0.1\"\nMPD_PORT = " +
                               (*server)->PortText() + "\n");

  for (auto _ : state) {
    const testsupport::ProcessResult run = testsupport::RunNalvo(home);
    if (!run.Exited() || run.exitCode != 0)
      Die("nalvo did not start cleanly (exit " + std::to_string(run.exitCode) + "): " + run.out +
          run.err);
  }
}
BENCHMARK(BM_StartUp_DefaultSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
