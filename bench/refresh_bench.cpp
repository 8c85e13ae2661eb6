// The library listed again while nalvo runs, on a 100,000-song library.
//
//   BM_SwapLibrary/files    putting a 100,000-song library listed anew in place of the one in
//   BM_SwapLibrary/filter   use, as the event loop does it (the frame after it not counted):
//                           the file view in an album folder three levels down; the live
//                           filter open over the top folder's 1,000 artists (budget: 5 ms)
//
//   BM_Relisting            the real nalvo binary on a 200x60 pseudo-terminal against a real
//                           mpd, its database changed five times under it (a folder added and
//                           "update" sent for it, after one change that lets mpd sort its top
//                           folder): "j" and "k" pressed all the while, each
//                           timed until the selection moved on the emulated screen (budget:
//                           16 ms while the library is listed); from "update" until the new
//                           folder shows; resident memory settled before the first change and
//                           after each of the six swaps (budget: within 10 %); and Ctrl-C typed
//                           during one more relisting, until the program has ended (budget:
//                           200 ms).
// Counters: key_*_ms over the presses made while the listing ran (nalvo then has two more
// threads: the relisting connection's watchdog and the filing thread), all_keys_worst_ms over
// every press (mpd's own update before it included); refresh_ms the median from "update" to
// the new folder on screen; rss_worst_ratio the largest after a swap against the one before
// the first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/indexed_library.h"
#include "client/library.h"
#include "fuzzymatch/fuzzymatch.h"
#include "globals/globals.h"
#include "main/library_swap.h"
#include "support.h"
#include "support/library_database.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/silent_wav.h"
#include "ui/app.h"
#include "views/buff_search_view.h"
#include "views/file_view.h"
#include "views/view.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;

constexpr std::size_t kSongs = 100'000;

client::IndexedLibrary Listed() {
  static const mpd::Reply listing = testsupport::GeneratedListing(kSongs);
  return client::IndexLibrary(client::GenerateDirectoryTree(listing));
}

void BM_SwapLibrary(benchmark::State& state, bool filter) {
  globals::Ui = ui::NewApplication();
  globals::Ui->ExpandedView->SetRect(0, 0, 180, 52);
  client::IndexedLibrary first = Listed();
  client::IndexedLibrary second = Listed();
  client::FileNode* root = first.library ? &first.library->Root() : nullptr;
  // An album folder: the 500th artist's first.
  const client::FileNode* artist =
      root != nullptr && root->Children().size() > 500 ? root->Children()[500].get() : nullptr;
  if (artist == nullptr || artist->Children().empty()) bench::Die("no library");
  app::InstallLibrary(first);
  globals::DirTree = filter ? root : artist->Children()[0].get();
  if (filter) {
    views::SetCurrentView(views::BUFF_SEARCH_VIEW);
    globals::Ui->SearchBar->SetText("an");
    globals::Matches =
        fuzzymatch::FindFrom("an", client::FileNodes(globals::DirTree->Children()));
  } else {
    views::SetCurrentView(views::FILE_VIEW);
  }
  globals::Ui->ExpandedView->Select(5, 0);
  for (auto _ : state) {
    app::SwapLibrary(*globals::Ui, second);  // `second` holds the other one afterwards
    benchmark::ClobberMemory();
  }
  state.counters["matches"] = static_cast<double>(globals::Matches.size());
  globals::Matches.clear();
  globals::DirTree = nullptr;
  client::IndexedLibrary none;
  app::InstallLibrary(none);
  globals::Ui.reset();
}

// --- the whole program ---

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kTableX = 19;
constexpr int kTableY = 5;
constexpr int kRelistings = 5;

bench::QueueServer& TheServer() {
  static bench::QueueServer server(bench::QueueOptions{.length = kSongs, .queued = 2'000});
  return server;
}

std::size_t Threads(pid_t pid) {
  std::error_code ec;
  const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", ec);
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// The table row (from 0) that shows the selection, or -1.
int SelectedRow(const PtyTerminal& nalvo) {
  for (int row = 0; row < kRows - kTableY - 3; ++row) {
    const auto cell = nalvo.Cell(kTableX, kTableY + row);
    if (cell.foreground == term::Color::Palette(0) && !cell.background.IsDefault()) return row;
  }
  return -1;
}

bool Shows(const PtyTerminal& nalvo, const std::string& text) {
  return nalvo.Text().find(text) != std::string::npos;
}

// Adds a folder of one song and has mpd update it: the database changes under nalvo.
void ChangeDatabase(const std::string& folder) {
  const auto music = TheServer().Mpd().MusicDirectory();
  if (auto written = testsupport::WriteSilentWav(music / folder / "a.wav", 10); !written)
    bench::Die(written.error().message);
  TheServer().Send("update \"" + folder + "\"");
}

struct Samples {
  std::vector<double> listing;  // keys while the listing ran
  std::vector<double> all;
};

// The text of the selected row; empty when none shows.
std::string SelectedText(const PtyTerminal& nalvo) {
  const int row = SelectedRow(nalvo);
  return row < 0 ? std::string() : nalvo.Row(kTableY + row);
}

// Presses "j" or "k" (keeping the selection near the top) until `done`, timing each until
// the selection is on another entry (a swap alone keeps it on its entry, a row further
// down).
void PressKeysUntil(PtyTerminal& nalvo, std::size_t restThreads, const std::function<bool()>& done,
                    Samples& samples) {
  const auto deadline = Clock::now() + 60s;
  while (!done()) {
    if (Clock::now() > deadline) bench::Die("the new folder never showed:\n" + nalvo.Text());
    const int row = SelectedRow(nalvo);
    const std::string entry = SelectedText(nalvo);
    const bool listing = Threads(nalvo.Pid()) >= restThreads + 2;
    const auto start = Clock::now();
    nalvo.Type(row < 8 ? "j" : "k");
    if (!nalvo.WaitUntil([&] { return SelectedText(nalvo) != entry; }, 10s))
      bench::Die("the selection never moved:\n" + nalvo.Text());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    samples.all.push_back(ms);
    if (listing) samples.listing.push_back(ms);
  }
}

void BM_Relisting(benchmark::State& state) {
  auto nalvo = testsupport::StartNalvo(TheServer().Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitForText("Shuffle:", 60s)) bench::Die("no first frame:\n" + nalvo->Text());
  nalvo->Type("2");
  if (!nalvo->WaitUntil([&] { return SelectedRow(*nalvo) >= 0; }))
    bench::Die("no file view:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 10s);
  std::this_thread::sleep_for(2s);  // settled, as bench/compare measures it
  const double before = bench::ProcessStatusMib(nalvo->Pid(), "VmRSS");
  double worstRss = 0;
  double lastRss = 0;
  // Resident memory once the old library is gone (freed after the swap, off the loop).
  const auto settledRss = [&] {
    nalvo->WaitQuiet(300ms, 10s);
    std::this_thread::sleep_for(2s);
    lastRss = bench::ProcessStatusMib(nalvo->Pid(), "VmRSS");
    worstRss = std::max(worstRss, lastRss);
  };

  // mpd sorts the top folder on its first update, which puts a generated library's artists
  // in another order: one change first, until its folder shows at the top.
  ChangeDatabase("0000 Refresh first");
  const auto sorted = Clock::now() + 60s;
  do {
    if (Clock::now() > sorted) bench::Die("the first new folder never showed");
    nalvo->Type("g");
  } while (!nalvo->WaitUntil([&] { return Shows(*nalvo, "0000 Refresh first"); }, 200ms));
  nalvo->Type("jjjjj");
  settledRss();
  // The relisting threads come on top of these: the filing thread of the library in use is
  // one of them.
  const std::size_t restThreads = Threads(nalvo->Pid());

  for (auto _ : state) {
    Samples samples;
    std::vector<double> refresh;
    for (int i = 0; i < kRelistings; ++i) {
      const std::string folder = "0000 Refresh " + std::to_string(i);
      const auto start = Clock::now();
      ChangeDatabase(folder);
      PressKeysUntil(
          *nalvo, restThreads, [&] { return Shows(*nalvo, folder); }, samples);
      refresh.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      settledRss();
    }

    // Ctrl-C while one more listing runs; what nalvo writes meanwhile is read, so that its
    // draws never wait for the terminal.
    ChangeDatabase("0000 Refresh " + std::to_string(kRelistings));
    const auto listing = Clock::now() + 30s;
    while (Threads(nalvo->Pid()) < restThreads + 2) {
      if (Clock::now() > listing) bench::Die("no relisting started");
      nalvo->WaitUntil([] { return false; }, 2ms);
    }
    const auto quit = Clock::now();
    nalvo->Type(testsupport::keys::Ctrl('c'));
    if (!nalvo->WaitExit(5s)) bench::Die("nalvo did not end on Ctrl-C");
    const double quitMs = std::chrono::duration<double, std::milli>(Clock::now() - quit).count();

    std::sort(samples.listing.begin(), samples.listing.end());
    const auto percentile = [&](double p) {
      return samples.listing.empty()
                 ? 0
                 : samples.listing[static_cast<std::size_t>(p * static_cast<double>(samples.listing.size() - 1))];
    };
    state.SetIterationTime(bench::Median(refresh) / 1000);
    state.counters["key_median_ms"] = percentile(0.5);
    state.counters["key_p99_ms"] = percentile(0.99);
    state.counters["key_worst_ms"] = percentile(1.0);
    state.counters["keys_listing"] = static_cast<double>(samples.listing.size());
    state.counters["all_keys_worst_ms"] = *std::max_element(samples.all.begin(), samples.all.end());
    state.counters["refresh_ms"] = bench::Median(refresh);
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = lastRss;
    state.counters["rss_worst_ratio"] = worstRss / before;
    state.counters["quit_ms"] = quitMs;
  }
}

BENCHMARK_CAPTURE(BM_SwapLibrary, files, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SwapLibrary, filter, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relisting)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
