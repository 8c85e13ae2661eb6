#pragma once

// The main table's key handler: every key that reaches the main table is first looked up in
// the key map, and a bound key runs its command instead of moving the table.

#include <cstdint>

#include "client/notification.h"
#include "main/commands.h"
#include "mpd/connection.h"
#include "term/event.h"
#include "widgets/box.h"

namespace app {

// The code a key is looked up by: the typed character (Enter 13, Tab 9, Escape 27), F1's own
// code (config::kF1Code), or 0 for the other keys without a character (arrows, function
// keys). Modifiers are left out, so Alt-p is "p".
std::int32_t CharacterCode(const term::KeyEvent& event);

// Runs on the event loop. A key bound in config::KEY_MAP runs its command from `commands`
// and is consumed, whether the command succeeds or not; while the server is down a command
// that needs it is refused instead (see RefusedWhileDown). In the play queue, "j" and "k" on
// an empty queue say "Empty Playlist" and are consumed, so the selection never moves on an
// empty table. Everything else goes on to the table. `commands`, `conn` and `notify` must
// outlive the handler.
widgets::InputCapture MakeKeyHandler(const CommandTable& commands, mpd::Connection& conn,
                                     client::NotificationSink& notify);

}  // namespace app
