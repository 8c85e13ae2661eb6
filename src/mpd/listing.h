#pragma once

// The whole library listing ("listallinfo" of "/"), one Attributes per song in the
// server's order.
//
// A server with default settings refuses the whole listing of a large library (its output
// buffer fills and it drops the client). Then the songs are fetched over a fresh
// connection in windows of the whole library ("find" with a base filter walks the library
// in the same order), the window shrinking while a part is still refused. The parts give
// the same songs in the same order as the whole listing would.

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

core::Result<Reply> ListAllSongs(Connection& connection);

}  // namespace mpd
