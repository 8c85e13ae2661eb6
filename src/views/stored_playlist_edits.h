#pragma once

// The changes to stored playlists that ask first, in the search bar (see prompt.h): saving
// the queue under a name (and replacing a playlist of that name only after a yes), renaming
// a playlist the same way, and deleting one after a yes. Every refusal shows the server's
// own text in a notification; every name shown is escaped. Event loop only.

#include <string>

namespace views {

// Asks for a name ("Save queue as") and saves the queue under it.
void AskSaveQueue();
// Asks for a new name for playlist `name` and renames it.
void AskRenamePlaylist(const std::string& name);
// Asks "Delete playlist name? (y/n)" and, on yes, deletes it.
void AskDeletePlaylist(const std::string& name);

}  // namespace views
