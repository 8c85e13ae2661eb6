#pragma once

// The screen's run loop: the main table kept up with the current view at every draw, the
// timer that redraws once a second while a song plays, the server's changes and its
// comebacks, and the loop itself with its ways out.

#include <chrono>
#include <functional>
#include <memory>

#include "core/error.h"
#include "mpd/connection.h"
#include "term/screen.h"
#include "ui/app.h"
#include "widgets/application.h"

namespace app {

// Makes the user's terminal screen, and registers its restore with utils::GetWidth so that a
// failed window-size request anywhere gives the terminal back before the program stops.
core::Result<std::unique_ptr<term::Screen>> MakeTerminalScreen();

// Makes the main table's draw hook call Update of the current view before its cells are
// drawn: the table shows the current view's content (see views::View::Update). `drawn`, when
// given, runs after each such update, on the loop, inside the draw.
void InstallDrawHook(ui::Application& screen, std::function<void()> drawn = {});

// How long a request may still take once the user pressed Ctrl-C.
inline constexpr std::chrono::milliseconds kQuitGrace{100};

// Runs the event loop until the user quits, the terminal fails or the server stays lost for
// longer than RECONNECT_SECONDS (see Reconnector; meanwhile the screen runs on without it),
// with the once-a-second redraw on a timer of the loop while a song plays (or the server's
// changes are not reported); a paused or stopped player leaves the loop asleep. Ctrl-C hurries `connection`, so that
// a draw waiting on a slow server, or a reconnect's connect, gives up at once and the program
// ends whatever the server does. Returns the exit status: 0 after a quit; otherwise the
// reason has been written (the terminal restored first) and the status is 1.
int RunScreen(ui::Application& screen, mpd::Connection& connection);

}  // namespace app
