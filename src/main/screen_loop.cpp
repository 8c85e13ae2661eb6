#include "main/screen_loop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "term/terminal_screen.h"
#include "mpd/idle_watcher.h"
#include "ui/player_state.h"
#include "ui/shared.h"
#include "utils/colors.h"
#include "utils/console.h"
#include "utils/geometry.h"
#include "views/view.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// How often the screen is redrawn without a key press, so that the status bar and the queue
// follow the server; while the server's changes are reported as they happen, only when
// something changed or a song plays (see ui::PlayerState).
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

// On the loop: the tick's frame when one is due, and the next tick a second after it.
void TickEverySecond(ui::Application& screen) {
  if (ui::PLAYER().FrameDue()) screen.App->DrawPartNow(Tick(screen));
  screen.App->After(kTickInterval, [&screen] { TickEverySecond(screen); });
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

void InstallDrawHook(ui::Application& screen) {
  screen.ExpandedView->SetDrawFunc(
      [table = screen.ExpandedView.get()](term::Screen&, int, int, int, int) {
        if (views::CurrentView != nullptr) views::CurrentView->Update(*table);
        return table->GetInnerRect();
      });
}

int RunScreen(ui::Application& screen, mpd::Connection& connection) {
  // Ctrl-C, seen as it is typed: whatever the loop waits on gives up, and a server lost on
  // the way out is no failure.
  std::atomic<bool> quitting{false};
  screen.App->SetInterruptFunc([&quitting, &connection] {
    quitting = true;
    connection.Hurry(kQuitGrace);
  });
  // The status bar finds the server gone inside a draw, where the loop cannot be stopped
  // directly: note why, and let the loop stop once the draw is over.
  std::optional<core::Error> lost;
  ui::SetConnectionLostHandler(
      [&lost, &quitting, app = screen.App.get()](const core::Error& error) {
        if (!lost && !quitting) lost = error;
        app->RequestStop();
      });

  core::Result<void> ran;
  {
    // The server's changes as they happen, on a connection of their own: each one draws a
    // frame at once, and a screen at rest is not drawn at all. Started from inside the loop,
    // so that a screen that never comes up opens no second connection.
    widgets::Application& app = *screen.App;
    std::optional<mpd::IdleWatcher> watcher;
    app.Post([&app, &watcher, &connection] {
      watcher.emplace(
          connection.address(),
          [&app](const std::vector<std::string>& what) {
            ui::PLAYER().Changed(what);
            app.Draw();
          },
          [](bool live) { ui::PLAYER().SetLive(live); });
    });
    // The first tick as soon as the loop runs.
    app.Post([&screen] { TickEverySecond(screen); });
    ran = app.Run();
  }
  ui::PLAYER().SetLive(false);
  ui::SetConnectionLostHandler(nullptr);
  screen.App->SetInterruptFunc(nullptr);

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
