#pragma once

// The song information box: every tag the server has for the selected song (asked when the
// key is pressed, with the tag limits of the shared connection lifted for that one request),
// then its duration, file, audio format and last modification, over the main table. Event
// loop only.

#include <string_view>
#include <vector>

#include "client/notification.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"
#include "ui/app.h"
#include "ui/overlay.h"

namespace app {

// The name of its page among the screen's pages.
inline constexpr std::string_view kSongInfoPage = "SongInfo";

// The rows for one song as "lsinfo" or "playlistid" describe it: each tag with its name, in
// the order the server sent them (a tag given twice shows twice), then "Duration", "File",
// "Format" and "Last modified" where the server gave them. Values are escaped.
std::vector<ui::OverlayRow> SongInfoRows(const mpd::Attributes& song);

// "44100:16:2" as "44100 Hz, 16 bit, 2 channels"; anything else as it is.
std::string AudioFormatText(std::string_view format);

// Shows the box for the current view's selected song; a selection that is no song, and a
// request the server refuses, are told to the user instead. Escape or a key of
// "showSongInfo" closes it.
void ShowSongInfo(ui::Application& screen, mpd::Connection& conn, client::NotificationSink& notify);

}  // namespace app
