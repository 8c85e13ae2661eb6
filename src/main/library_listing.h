#pragma once

// The library's listing as start-up and every later relisting read it, the same way each
// time: the same limits on the connection (only the tags nalvo shows, the configured most a
// reply may hold), one "stats" first, whose song count against the server's output buffer
// decides whether the listing is asked for in windows at once, and the songs streamed into
// a LibraryFiler as they come (read folder by folder from a server without the listing).
//
// Functions of the thread that owns the connection and the filer.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "client/library_filer.h"
#include "core/error.h"
#include "mpd/connection.h"

namespace app {

// Sets the limits every connection of the program has: the tags nalvo shows, the deadline
// of a request, and the configured most one reply may hold (MAX_REPLY_MIB).
void LimitRequests(mpd::Connection& conn);

// What the server's "stats" tells before a listing.
struct LibraryStats {
  // The library's songs; none when the server did not say.
  std::optional<std::size_t> songs;
  // When the server's database last changed ("db_update"): a library listed after it is
  // current until it moves. Empty when the server did not say.
  std::string updated;
};

// One "stats"; a failed one tells nothing.
LibraryStats AskLibraryStats(mpd::Connection& conn);

// Whether the server would refuse the whole library in one reply, judged by its song count
// against its output buffer (MPD_OUTPUT_BUFFER_KIB); a server that does not say is asked for
// it whole.
bool WholeListingRefused(const LibraryStats& stats);

// Streams every song of the library into `filer`, in windows at once when `stats` says the
// whole listing would be refused. Returns how many songs there were. `listed`, when given,
// holds the count of songs read so far, for another thread to show.
core::Result<std::size_t> ListLibrary(mpd::Connection& conn, client::LibraryFiler& filer,
                                      const LibraryStats& stats,
                                      std::atomic<std::size_t>* listed = nullptr);

}  // namespace app
