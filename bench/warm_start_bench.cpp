// A start on a 100,000-song library whose file is kept from an earlier run, against an mpd
// with default settings: the real nalvo binary with a private home in a 200×60
// pseudo-terminal, from exec until the file view shows the library's folders ("2" is
// typed at once; the key waits in the terminal until the program reads it). The same with no
// file (the listing, and the file made and written, as a first start does), for comparison.
// Then the resident memory once the warm start has settled (budget: 30 MiB).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support.h"
#include "support/library_database.h"
#include "support/nalvo_process.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using bench::Die;
using namespace std::chrono_literals;

constexpr std::size_t kSongs = 100'000;

// What every artist's folder of the generated library is named with, and nothing else on
// the screen before the library is in.
constexpr const char* kFolderMark = "Nº 0";

// A server over the generated library, and a home pointed at it.
struct Setup {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RealMpd> mpd;
  testsupport::NalvoHome home;

  std::filesystem::path Kept() const { return home.Path() / ".cache" / "nalvo"; }
};

void SetUp(Setup& s) {
  if (auto written = testsupport::WriteGeneratedDatabase(s.dir.Path() / "db", kSongs); !written)
    Die(written.error().message);
  auto server = testsupport::RealMpd::Start({.database = s.dir.Path() / "db"});
  if (!server) Die(server.error().message);
  s.mpd = std::move(*server);
  testsupport::ConnectHomeTo(s.home, *s.mpd);
}

// Set up once for every benchmark of the run.
Setup& Shared() {
  static Setup setup;
  static const bool ready = (SetUp(setup), true);
  (void)ready;
  return setup;
}

testsupport::PtyOptions Terminal() {
  testsupport::PtyOptions terminal;
  terminal.cols = 200;
  terminal.rows = 60;
  return terminal;
}

// Starts nalvo, opens the file view and waits for the library's folders.
std::unique_ptr<testsupport::PtyTerminal> StartBrowsing(const Setup& setup) {
  auto nalvo = testsupport::StartNalvo(setup.home, Terminal());
  nalvo->Type("2");
  if (!nalvo->WaitForText(kFolderMark, 60s))
    Die("no library in the file view; the screen shows:\n" + nalvo->Text());
  return nalvo;
}

void Quit(testsupport::PtyTerminal& nalvo) {
  nalvo.Type(testsupport::keys::Ctrl('c'));
  if (!nalvo.WaitExit() || nalvo.ExitCode() != 0) Die("nalvo did not quit cleanly");
}

bool FileKept(const Setup& setup) {
  std::error_code error;
  return !std::filesystem::is_empty(setup.Kept(), error) && !error;
}

// A run that leaves the file, waiting for it before quitting.
void KeepTheLibrary(const Setup& setup) {
  std::filesystem::remove_all(setup.Kept());
  auto nalvo = StartBrowsing(setup);
  if (!nalvo->WaitUntil([&] { return FileKept(setup); }, 30s)) Die("no library file was written");
  Quit(*nalvo);
}

void BM_WarmStart_LibraryInTheFileView(benchmark::State& state) {
  Setup& setup = Shared();
  KeepTheLibrary(setup);
  for (auto _ : state) {
    auto nalvo = StartBrowsing(setup);
    state.PauseTiming();
    Quit(*nalvo);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WarmStart_LibraryInTheFileView)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

void BM_ColdStart_LibraryInTheFileView(benchmark::State& state) {
  Setup& setup = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(setup.Kept());
    state.ResumeTiming();
    auto nalvo = StartBrowsing(setup);
    state.PauseTiming();
    Quit(*nalvo);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStart_LibraryInTheFileView)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

// Resident memory two seconds after a warm start, the library in the file view.
void BM_WarmStart_SettledMemory(benchmark::State& state) {
  Setup& setup = Shared();
  KeepTheLibrary(setup);
  double rss = 0;
  for (auto _ : state) {
    auto nalvo = StartBrowsing(setup);
    std::this_thread::sleep_for(2s);
    rss = bench::ProcessStatusMib(nalvo->Pid(), "VmRSS");
    Quit(*nalvo);
  }
  state.counters["rss_MiB"] = rss;
}
BENCHMARK(BM_WarmStart_SettledMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
