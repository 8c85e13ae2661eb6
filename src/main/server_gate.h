#pragma once

// Which commands need the server, and what becomes of them while it is down (see
// ui::ServerLink): they are refused with a notice and change nothing, so that the screen keeps
// what the server last said and nothing on the loop waits on a server that is not there.
//
// Event loop only.

#include <string_view>

#include "client/notification.h"

namespace app {

// Whether the command of that name asks the server (every command but those that only move
// the focus or show what the program holds: the search, the last search's result, "Most
// Played", the help, quitting).
bool NeedsServer(std::string_view command);

// True while the server is down, after telling the user "Not Connected to MPD": the caller
// then does nothing.
bool RefusedWhileDown(client::NotificationSink& notify);

}  // namespace app
