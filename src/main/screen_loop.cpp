#include "main/screen_loop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "config/config.h"
#include "main/change_feed.h"
#include "main/loop_beat.h"
#include "main/reconnector.h"
#include "main/retry_schedule.h"
#include "main/stored_playlist_reader.h"
#include "term/terminal_screen.h"
#include "ui/player_state.h"
#include "ui/progress_bar.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "utils/colors.h"
#include "utils/console.h"
#include "utils/geometry.h"
#include "views/view.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// How often the screen is redrawn without a key press while a song plays, so that its time
// moves; while the server's changes are reported as they happen, only then (see
// ui::PlayerState), and a paused or stopped player leaves the loop asleep.
constexpr auto kTickInterval = 1s;

// On the loop: a second has passed. When nothing but a playing song's time moved, the
// status bar is all that changes, and it alone is drawn, unless something may lie over
// it (a notification box, the search bar's suggestions, which come with its focus).
std::shared_ptr<widgets::Primitive> Tick(ui::Application& screen) {
  const bool onlyTheTime = ui::PLAYER().OnlyTheTimeMoves();
  ui::PLAYER().Tick();
  const bool covered =
      screen.Pages->GetPages().size() != 1 || screen.App->GetFocus() != screen.ExpandedView;
  if (!onlyTheTime || covered) return nullptr;
  return screen.ProgressBar;
}

// Whether the once-a-second frame has anything to follow: a song playing, or a server whose
// changes are not reported, which only asking again tells. While the server is down nothing
// moves: the reconnector draws what changes.
bool TickWanted() {
  return ui::LINK().Up() && (!ui::PLAYER().Live() || ui::PLAYER().Playing());
}

// On the loop: the tick's frame when one is due.
void TickFrame(ui::Application& screen) {
  if (ui::LINK().Up() && ui::PLAYER().FrameDue()) screen.App->DrawPartNow(Tick(screen));
}

// On the loop, the server being back: the status, the current song (and so its cover) and the
// shown view's rows are asked anew, and drawn.
void ReadEverythingAgain(widgets::Application& app) {
  ui::PLAYER().Invalidate();
  ui::ForgetShownSong();
  views::Refill();
  app.DrawNow();
}

// The reason may quote the server: made safe to print.
void WriteReason(const core::Error& error) {
  utils::PrintReason(stderr, error.message);
}

}  // namespace

core::Result<std::unique_ptr<term::Screen>> MakeTerminalScreen() {
  auto screen = std::make_unique<term::TerminalScreen>();
  // The screen lives as long as the application object, which outlives every draw.
  utils::SetTerminalRestorer([raw = screen.get()] { raw->Fini(); });
  return screen;
}

void InstallDrawHook(ui::Application& screen, std::function<void()> drawn) {
  screen.ExpandedView->SetDrawFunc([table = screen.ExpandedView.get(), drawn = std::move(drawn)](
                                       term::Screen&, int, int, int, int) {
    if (views::CurrentView != nullptr) views::CurrentView->Update(*table);
    if (drawn) drawn();
    return table->GetInnerRect();
  });
}

int RunScreen(ui::Application& screen, mpd::Connection& connection) {
  widgets::Application& app = *screen.App;
  // Ctrl-C, seen as it is typed: whatever the loop waits on gives up (a reconnect's connect
  // too), and a server lost on the way out is no failure.
  std::atomic<bool> quitting{false};
  app.SetInterruptFunc([&quitting, &connection] {
    quitting = true;
    connection.Hurry(kQuitGrace);
  });
  // Why the program ends, when the server is lost for good: noted from the loop (maybe from
  // inside a draw), acted on once the loop has stopped.
  std::optional<core::Error> lost;
  ChangeFeed feed(app, connection.address());
  Reconnector reconnector(
      app, [] { return std::chrono::steady_clock::now(); },
      RetrySchedule(std::chrono::seconds(config::GetInt("RECONNECT_SECONDS"))),
      {.dial = [&connection](const std::stop_token& stop) { return connection.Reconnect(stop); },
       .watch = [&feed, &reconnector] { feed.Start(reconnector); },
       .unwatch = [&feed] { feed.Stop(); },
       .restored = [&app] { ReadEverythingAgain(app); },
       .redraw = [&app] { app.DrawNow(); },
       .giveUp =
           [&lost, &quitting, &app](const core::Error& error) {
             if (!lost && !quitting) lost = error;
             app.RequestStop();
           }});
  ui::SetConnectionLostHandler([&quitting, &reconnector, &app](const core::Error& error) {
    if (quitting)
      app.RequestStop();
    else
      reconnector.Lost(error);
  });

  // The stored playlists' reader opens its connection at its first read.
  ScreenPlaylists playlists(app, connection.address());
  // Every whole frame may have found the player playing (or the server's changes no longer
  // reported): once it is drawn, the tick goes on if it is wanted. A read of the stored
  // playlists it asked for goes out then too.
  LoopBeat tick(app, kTickInterval, TickWanted, [&screen] { TickFrame(screen); });
  InstallDrawHook(screen, [&app, &tick, &playlists] {
    if (!tick.Running()) app.Post([&tick] { tick.Resume(); });
    playlists.FrameDrawn();
  });
  // The change watcher starts from inside the loop, so that a screen that never comes up
  // opens no second connection.
  app.Post([&feed, &reconnector] { feed.Start(reconnector); });
  const core::Result<void> ran = app.Run();
  // Given up on the server: a try still on its way, or a lookup, must not hold the way out.
  if (lost) connection.Hurry(kQuitGrace);
  feed.Stop();
  ui::PLAYER().SetLive(false);
  InstallDrawHook(screen);
  ui::SetConnectionLostHandler(nullptr);
  app.SetInterruptFunc(nullptr);

  // The terminal is back in its normal state here, so these lines stay readable.
  if (lost) {
    utils::Print("RED", "Error Retrieving Current Song\n");
    std::fflush(stdout);
    WriteReason(*lost);
    return 1;
  }
  if (!ran) {
    WriteReason(ran.error());
    return 1;
  }
  return 0;
}

}  // namespace app
