#pragma once

// What a click means on the main screen: a press on a row of the main table selects it and a
// double click opens it as Enter's command does, the wheel scrolls the table, a press on an
// entry of the navigation bar goes there, and a press on the status bar's bar seeks.
//
// Every handler runs on the event loop, like the key handler.

#include <string>

#include "client/notification.h"
#include "main/commands.h"
#include "mpd/connection.h"
#include "ui/app.h"

namespace app {

// The navigation command of each row of the navigation bar, top to bottom.
inline constexpr const char* kNavbarCommands[] = {"navigateToPlaylist", "navigateToFiles",
                                                  "navigateToMostPlayed", "navigateToSearch",
                                                  "navigateToPlaylists"};

// A position in seconds as "seekcur" takes it: whole seconds as an integer, otherwise to the
// millisecond without trailing zeros ("100", "94.872").
std::string SeekSeconds(double seconds);

// Switches mouse reporting on when the MOUSE setting is true (the default) and installs the
// handlers above; with MOUSE false nothing is installed and the terminal keeps the mouse for
// selecting text. Before the loop runs; `commands`, `conn` and `notify` must outlive the
// screen.
void InstallMouseHandlers(ui::Application& screen, const CommandTable& commands,
                          mpd::Connection& conn, client::NotificationSink& notify);

}  // namespace app
