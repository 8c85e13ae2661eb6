#include "main/key_handler.h"

#include "config/key_map.h"
#include "main/library_gate.h"
#include "main/server_gate.h"
#include "mpd/listing.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "views/view.h"

namespace app {
namespace {

// Whether "j" or "k" in the play queue is to be swallowed: only on an empty queue, so that
// the selection never moves on an empty table. The queue is asked for at the moment of the
// key, since another client may have changed it since the last draw; when it cannot be had,
// the key goes on to the table.
bool SwallowOnEmptyQueue(mpd::Connection& conn, client::NotificationSink& notify) {
  // While the server is down the table moves over the queue it last showed.
  if (!ui::LINK().Up()) return false;
  bool empty = false;
  const auto& status = ui::PLAYER().Last().status;
  if (ui::PLAYER().Live() && status && !status->empty()) {
    // The queue's length as the last status gave it; a change since would have been told.
    empty = status->front().Get("playlistlength") == "0";
  } else {
    auto queue = mpd::ReadQueue(conn);
    if (!queue) {
      notify.Send("Error Getting PlaylistInfo");
      return false;
    }
    empty = queue->empty();
  }
  if (!empty) return false;
  notify.Send("Empty Playlist");
  return true;
}

}  // namespace

std::int32_t CharacterCode(const term::KeyEvent& event) {
  if (event.key == term::Key::kF1) return config::kF1Code;
  return static_cast<std::int32_t>(event.ch);
}

widgets::InputCapture MakeKeyHandler(const CommandTable& commands, mpd::Connection& conn,
                                     client::NotificationSink& notify) {
  return [&commands, &conn, &notify](const term::KeyEvent& event) -> std::optional<term::KeyEvent> {
    const std::int32_t code = CharacterCode(event);
    if (auto bound = config::KEY_MAP.find(code); bound != config::KEY_MAP.end()) {
      if (NeedsServer(bound->second) && RefusedWhileDown(notify)) return std::nullopt;
      if (NeedsLibrary(bound->second) && RefusedWhileLoading(notify)) return std::nullopt;
      commands.Run(bound->second);
      // It may have changed the player: the frame that follows asks again.
      ui::PLAYER().Invalidate();
      return std::nullopt;
    }
    if ((code == 'j' || code == 'k') && views::CurrentView != nullptr &&
        views::CurrentView->GetViewName() == "PlaylistView") {
      if (SwallowOnEmptyQueue(conn, notify)) return std::nullopt;
    }
    return event;
  };
}

}  // namespace app
