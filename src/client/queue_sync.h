#pragma once

// Brings a client::Queue up to the server's queue: only what changed since the version it
// holds when it holds one, the whole queue otherwise.
//
// Event loop (the queue's owner); the requests go over the connection it is given.

#include <cstddef>

#include "client/queue.h"
#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace client {

// More songs new to the queue than this are read with the whole queue: one long reply costs
// less than so many single ones.
inline constexpr std::size_t kMostSongsFetched = 1'000;

// Reads into `queue` what changed since its version, the songs new to it with their tags (in
// the tags the connection asks for); and the whole queue when it holds no version, when the
// server does not give changes, or when they cannot be applied (the queue changed again while
// its new songs were asked for, more than once). `status`: one the caller read before this
// call, if any; a whole queue read is labelled with its version (an older version is safe:
// what changed since comes again with the next changes), and without it left unlabelled.
// Returns the status of the moment the changes bring the queue to, for the playing song's
// position in it; empty after a whole read (the caller's status tells). On failure the queue
// is left as it was.
core::Result<mpd::Reply> SyncQueue(mpd::Connection& connection, Queue& queue,
                                   const mpd::Reply* status = nullptr);

}  // namespace client
