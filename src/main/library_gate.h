#pragma once

// Which commands need the library, and what becomes of them while it is still being listed
// (see ui::LibraryLoad): they show the loading line in a notification and change nothing.
// The queue, the player and the views themselves work at once; what reads the library (the
// search and its suggestions, and in the folders or the search result: opening, going up,
// adding, the live filter) waits for it.
//
// Event loop only.

#include <string_view>

#include "client/notification.h"

namespace app {

// Whether the command of that name reads the library, in the view shown now.
bool NeedsLibrary(std::string_view command);

// True while the library is still being listed, after showing the loading line: the caller
// then does nothing.
bool RefusedWhileLoading(client::NotificationSink& notify);

}  // namespace app
