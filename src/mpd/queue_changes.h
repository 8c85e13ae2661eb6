#pragma once

// What changed in the play queue since a version of it ("plchangesposid"), with the queue's
// version and length at that very moment, and the songs of the queue picked by id.
//
// The server counts the queue's versions (status "playlist") and remembers for every position
// the version that last changed it. So a client that holds the queue as of version V needs only
// the positions changed since, each with the id of the song that stands there now, and the new
// length to cut the rest: a song added or moved costs one short line per position it shifted,
// not the whole queue with its tags.
//
// Any thread; each call is a few requests on the connection it is given.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

// One changed position and the id of the song that stands there now.
struct QueuePlace {
  std::size_t position = 0;
  unsigned id = 0;
  friend bool operator==(const QueuePlace&, const QueuePlace&) = default;
};

struct QueueChanges {
  std::vector<QueuePlace> places;  // in the server's order (by position)
  std::string version;             // the queue's version they bring the caller to
  std::size_t length = 0;          // the queue's length at that version
  Reply status;                    // the whole "status" of that moment
};

// The positions changed since `version`, and the status of the same moment: one command list,
// which the server runs without another client's command between, so the length and the
// version belong to exactly these changes. A reply the client cannot read as changes (a
// position or id that is not a number, a status without version or length) is an error.
core::Result<QueueChanges> ReadQueueChanges(Connection& connection, std::string_view version);

// The version and the length in a "status" reply; nothing when either is missing or not a
// number.
struct QueueVersion {
  std::string version;
  std::size_t length = 0;
};
std::optional<QueueVersion> VersionOf(const Reply& status);

// The queued songs of these ids ("playlistid"), in command lists: one entry per id, in the
// same order, empty for an id the queue no longer holds. Fails only when the connection does.
core::Result<std::vector<std::optional<Attributes>>> ReadQueuedSongs(Connection& connection,
                                                                     std::span<const unsigned> ids);

}  // namespace mpd
