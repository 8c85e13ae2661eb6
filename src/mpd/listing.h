#pragma once

// The long lists of songs: the whole library ("listallinfo" of "/") and the whole queue
// ("playlistinfo"), one Attributes per song in the server's order.
//
// A server with default settings refuses a whole list that outgrows its output buffer (it
// drops the client, at about 30,000 songs). Then the songs are fetched over a fresh
// connection in windows ("find" with a base filter walks the library in the same order as
// the listing; "playlistinfo START:END" takes a part of the queue), the window shrinking
// while a part is still refused; later lists go straight to windows. A reply line too long
// for the client costs only its song: reading goes on in windows after it. The parts give
// the same songs in the same order as the whole list would.

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

core::Result<Reply> ListAllSongs(Connection& connection);
core::Result<Reply> ReadQueue(Connection& connection);

}  // namespace mpd
