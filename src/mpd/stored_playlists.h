#pragma once

// The server's stored playlists: listing them with their song counts, reading one, and the
// requests that change them (save, replace, rename, remove, remove a song). Each call is a
// few round trips on the connection given, from the thread that owns the call (the event
// loop, for the views). Errors carry the server's own refusal text.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

// One stored playlist as the list shows it.
struct StoredPlaylist {
  std::string name;
  std::string lastModified;  // as the server gives it ("2024-05-01T10:20:30Z"); may be empty
  std::size_t songs = 0;
};

// Every stored playlist, sorted by name (byte order), each with its song count. The names
// and times are one "listplaylists"; the counts one "listplaylist" each, all in one command
// list. A playlist whose count cannot be had (removed meanwhile) counts 0; without
// `withCounts` every one counts 0 and only the names are asked.
core::Result<std::vector<StoredPlaylist>> ListStoredPlaylists(Connection& connection,
                                                              bool withCounts = true);

// The songs of the playlist `name`, in its order, with their tags ("listplaylistinfo").
core::Result<Reply> ReadStoredPlaylist(Connection& connection, std::string_view name);

// Whether a server of this protocol version takes a mode after "save" (from 0.24 on).
bool SaveTakesMode(const std::array<unsigned, 3>& version);

// The name a replaced playlist's new songs are saved under first, on a server without the
// save mode: beside `name`, and none of `taken`.
std::string StagingName(std::string_view name, const std::vector<StoredPlaylist>& taken);

// Saves the queue as `name` over the existing playlist of that name. With the save mode one
// "save name replace"; otherwise the queue is saved under StagingName first, then the old
// playlist is removed and the new one renamed: a refused save leaves the old one whole.
core::Result<void> ReplaceWithQueue(Connection& connection, const std::string& name,
                                    const std::vector<StoredPlaylist>& existing);

// Renames playlist `from` to `to` over the existing playlist of that name: the old `to` is
// moved aside under StagingName first, and back again when the rename is refused, so that
// it is removed only once `from` has taken its name.
core::Result<void> RenameOver(Connection& connection, const std::string& from,
                              const std::string& to, const std::vector<StoredPlaylist>& existing);

}  // namespace mpd
