// One draw of the main screen, 200x60, showing a 2,000-song queue from a real mpd: the real
// widget tree with the main table's draw hook, drawn into a memory screen the way the event
// loop draws it (the root sized to the screen, then drawn), without the loop itself.
//
// A draw asks the server three things: what changed in the queue since the version shown
// ("plchangesposid" and "status" in one list: here nothing, so no cell is made anew),
// "currentsong" and "status" (the status bar). To split a draw's cost:
//
//   BM_Draw                     the whole draw, requests included
//   BM_Requests/draw            the draw's three requests alone, on the same connection
//   BM_Requests/playlistinfo    the queue's request alone
//   BM_PlaylistRefill           the queue's update: its changes asked, none applied
//   BM_DrawTreeCachedContent    the tree drawn from content fetched once: no requests and
//                               no refill
//
// CPU is this thread's own (the server runs in its own process), so a request's CPU is the
// client's share (sending, reading and parsing the reply) and its wall time the round trip
// with the server's work. Per draw, in CPU:
//   everything but the requests = BM_Draw - BM_Requests/draw
//   keeping the queue up        = BM_PlaylistRefill (its one command list)
//   drawing the widgets         ~ BM_DrawTreeCachedContent

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "main/screen_loop.h"
#include "mpd/connection.h"
#include "support.h"
#include "support/library_database.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"
#include "term/memory_screen.h"
#include "ui/app.h"
#include "ui/progress_bar.h"
#include "ui/shared.h"
#include "views/playlist_view.h"
#include "views/view.h"

namespace {

using bench::Die;

constexpr std::size_t kQueueLength = 2'000;
constexpr int kWidth = 200;
constexpr int kHeight = 60;

// The process-wide state a draw reads, set once as start-up sets it: the shared connection
// to a server with the 2,000-song queue, the screen record with the draw hook, the play
// queue as the current view. Torn down before the server stops, so that the connection says
// goodbye to a live server.
struct MainScreen {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RealMpd> mpd;

  MainScreen() {
    auto uris = testsupport::WriteGeneratedDatabase(dir.Path() / "db", kQueueLength);
    if (!uris) Die(uris.error().message);
    auto started = testsupport::RealMpd::Start({.database = dir.Path() / "db"});
    if (!started) Die(started.error().message);
    mpd = std::move(*started);

    auto conn = mpd::Connection::Open(
        mpd::ComposeAddress(mpd->NetworkType(), mpd->NetworkAddress(), mpd->PortText()));
    if (!conn) Die(conn.error().message);
    globals::Conn = std::move(*conn);
    ui::SetConnection(globals::Conn.get());

    std::vector<mpd::Command> adds;
    adds.reserve(uris->size());
    for (const std::string& uri : *uris) adds.push_back({"add", {uri}});
    if (auto added = globals::Conn->RunList(adds); !added)
      Die("filling the queue: " + added.error().message);

    globals::Ui = ui::NewApplication();
    views::SetCurrentView(views::PLAYLIST_VIEW);
    app::InstallDrawHook(*globals::Ui);
  }

  ~MainScreen() {
    globals::Ui.reset();
    ui::SetConnection(nullptr);
    globals::Conn.reset();
  }
};

MainScreen& Screen() {
  static MainScreen screen;
  return screen;
}

void BM_Draw(benchmark::State& state) {
  Screen();
  ui::Application& ui = *globals::Ui;
  term::MemoryScreen screen(kWidth, kHeight);
  for (auto _ : state) {
    ui.Pages->SetRect(0, 0, kWidth, kHeight);
    ui.Pages->Draw(screen);
  }
  // A draw that lost the queue would be cheap and wrong.
  if (ui.ExpandedView->GetRowCount() != static_cast<int>(kQueueLength))
    Die("the table shows " + std::to_string(ui.ExpandedView->GetRowCount()) + " rows");
  state.counters["rows"] = ui.ExpandedView->GetRowCount();
}

// `commands` one after the other, as a draw sends them.
void BM_Requests(benchmark::State& state, std::vector<std::string> commands) {
  Screen();
  mpd::Connection& conn = *globals::Conn;
  for (auto _ : state) {
    for (const std::string& command : commands) {
      auto reply = conn.Run(command);
      if (!reply) Die(command + ": " + reply.error().message);
      benchmark::DoNotOptimize(reply->size());
    }
  }
}

// The play queue's update of a table: its changes since the version shown asked (there are
// none), the rows on screen kept.
void BM_PlaylistRefill(benchmark::State& state) {
  Screen();
  ui::Application& ui = *globals::Ui;
  term::MemoryScreen screen(kWidth, kHeight);
  ui.Pages->SetRect(0, 0, kWidth, kHeight);
  ui.Pages->Draw(screen);  // lays the table out: the refill cuts the columns to its width
  for (auto _ : state) views::PLAYLIST_VIEW.Update(*ui.ExpandedView);
}

// A second tree, apart from the one the hook refills: its table filled once by the play
// queue's own refill, its status bar showing what the server said once.
void BM_DrawTreeCachedContent(benchmark::State& state) {
  Screen();
  std::shared_ptr<ui::Application> ui = ui::NewApplication();
  term::MemoryScreen screen(kWidth, kHeight);
  // The first draw lays the table out; the refill cuts the columns to its width.
  ui->Pages->SetRect(0, 0, kWidth, kHeight);
  ui->Pages->Draw(screen);
  views::PLAYLIST_VIEW.Update(*ui->ExpandedView);
  ui->ProgressBar->SetProgressFunc([progress = ui::progressFunction()] { return progress; });

  for (auto _ : state) {
    ui->Pages->SetRect(0, 0, kWidth, kHeight);
    ui->Pages->Draw(screen);
  }
  if (ui->ExpandedView->GetRowCount() != static_cast<int>(kQueueLength))
    Die("the cached table shows " + std::to_string(ui->ExpandedView->GetRowCount()) + " rows");
}

BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Requests, draw, {"playlistinfo", "currentsong", "status"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Requests, playlistinfo, {"playlistinfo"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_PlaylistRefill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DrawTreeCachedContent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
