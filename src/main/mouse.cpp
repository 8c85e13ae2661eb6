#include "main/mouse.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "config/config.h"
#include "main/library_gate.h"
#include "main/server_gate.h"
#include "ui/player_state.h"

namespace app {
namespace {

using widgets::MouseAction;
using widgets::MouseEvent;
using Captured = std::pair<MouseAction, std::optional<MouseEvent>>;

// A command run by the mouse, as the key handler runs one: refused while the server is down
// if it needs the server, and the frame that follows asks the player again.
void RunCommand(const CommandTable& commands, std::string_view name,
                client::NotificationSink& notify) {
  if (NeedsServer(name) && RefusedWhileDown(notify)) return;
  if (NeedsLibrary(name) && RefusedWhileLoading(notify)) return;
  commands.Run(name);
  ui::PLAYER().Invalidate();
}

// While the search bar has the focus the mouse does nothing: its drop-down lies over the
// table, a click there must not act on the rows beneath, and a click elsewhere must not pull
// the view away from under the text being typed (Escape is the way back to the table).
void IgnoreWhileSearching(ui::Application& screen) {
  screen.App->SetMouseCapture(
      [bar = screen.SearchBar.get()](MouseAction action, const MouseEvent& event) -> Captured {
        if (bar->HasFocus()) return {action, std::nullopt};
        return {action, event};
      });
}

// A press on an entry runs its navigation command, which also moves the bar's selection. The
// bar takes nothing else: the wheel or a press on its border must not move its selection
// away from the view the table shows.
void NavigateOnPress(ui::Application& screen, const CommandTable& commands,
                     client::NotificationSink& notify) {
  widgets::Table& navbar = *screen.Navbar;
  navbar.SetMouseCapture(
      [&navbar, &commands, &notify](MouseAction action, const MouseEvent& event) -> Captured {
        if (action == MouseAction::kLeftDown) {
          const std::optional<int> row = navbar.RowAt(event.x, event.y);
          if (row && *row < static_cast<int>(std::size(kNavbarCommands))) {
            RunCommand(commands, kNavbarCommands[*row], notify);
          }
        }
        return {action, std::nullopt};
      });
}

// The press before has selected the row; a double click on it opens it. A double click on a
// row that could not be selected (a heading) opens nothing.
void OpenOnDoubleClick(ui::Application& screen, const CommandTable& commands,
                       client::NotificationSink& notify) {
  widgets::Table& table = *screen.ExpandedView;
  table.SetMouseCapture(
      [&table, &commands, &notify](MouseAction action, const MouseEvent& event) -> Captured {
        if (action != MouseAction::kLeftDoubleClick) return {action, event};
        const std::optional<int> row = table.RowAt(event.x, event.y);
        if (row && *row == table.GetSelection().first)
          RunCommand(commands, "showChildrenContent", notify);
        return {action, std::nullopt};
      });
}

void SeekOnPress(ui::Application& screen, mpd::Connection& conn, client::NotificationSink& notify) {
  screen.ProgressBar->SetSeekFunc([&conn, &notify](double seconds) {
    if (RefusedWhileDown(notify)) return;
    if (!conn.Run("seekcur", {SeekSeconds(seconds)})) notify.Send("Could Not Seek");
    ui::PLAYER().Invalidate();
  });
}

}  // namespace

std::string SeekSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", std::max(seconds, 0.0));
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (out.back() == '.') out.pop_back();
  return out;
}

void InstallMouseHandlers(ui::Application& screen, const CommandTable& commands,
                          mpd::Connection& conn, client::NotificationSink& notify) {
  if (!config::GetBool("MOUSE")) return;
  screen.App->EnableMouse(true);
  IgnoreWhileSearching(screen);
  NavigateOnPress(screen, commands, notify);
  OpenOnDoubleClick(screen, commands, notify);
  SeekOnPress(screen, conn, notify);
}

}  // namespace app
