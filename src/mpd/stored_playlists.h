#pragma once

// The server's stored playlists: listing them with their song counts, reading one, and the
// requests that change them (save, replace, rename, remove, remove a song). Each call is a
// few round trips on the connection given, from the thread that owns the call (the event
// loop for the edits, the reader's own thread for the list and the songs). Errors carry the
// server's own refusal text.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

// One stored playlist as the list shows it.
struct StoredPlaylist {
  std::string name;
  std::string lastModified;  // as the server gives it ("2024-05-01T10:20:30Z"); may be empty
  std::optional<std::size_t> songs;  // none while not counted
};

// Every stored playlist, sorted by name (byte order), each with its song count. The names
// and times are one "listplaylists"; the counts as CountSongs gives them. Without
// `withCounts` only the names are asked, and no playlist is counted.
core::Result<std::vector<StoredPlaylist>> ListStoredPlaylists(Connection& connection,
                                                              bool withCounts = true);

// The number of songs of each of `playlists`, in order: one "listplaylist" each, in command
// lists. A playlist whose count cannot be had (removed meanwhile) counts 0.
core::Result<std::vector<std::size_t>> CountSongs(Connection& connection,
                                                  std::span<const StoredPlaylist> playlists);

// The first count chunk: about a screenful of rows, so that the counts the user sees come
// after a few dozen of the server's steps rather than after all of them.
inline constexpr std::size_t kFirstCountChunk = 64;
// The largest: the server serves one client at a time, and while it counts a chunk the
// program's own requests (the status after a key) wait behind it.
inline constexpr std::size_t kMostCountChunk = 128;

// How the counts of `total` playlists are asked, one CountSongs a chunk: [begin, end) each,
// in list order, covering all of them. The first holds `first` playlists, each later one
// twice as many as the one before, up to `most`.
std::vector<std::pair<std::size_t, std::size_t>> CountChunks(std::size_t total,
                                                             std::size_t first = kFirstCountChunk,
                                                             std::size_t most = kMostCountChunk);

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
