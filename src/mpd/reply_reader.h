#pragma once

// Reading replies through libmpdclient: the pairs of one reply, the end of a command list,
// and what libmpdclient read ahead when a reply is read past it. The caller holds the
// connection's lock; a failure leaves its cause in libmpdclient's error state.

#include <cstddef>

#include "mpd/entry_gatherer.h"
#include "mpd/line_reader.h"

struct mpd_connection;

namespace mpd {

// How reading a reply ended.
enum class ReadEnd {
  kComplete,  // up to "OK" or "list_OK"
  kFailed,    // the connection's error state tells why
  kTooLarge,  // the reply outgrew `budget`; the rest was not read
};

// Reads the pairs of one reply into `gatherer`, counting their bytes against `budget`. The
// reply's last entry is handed over only when the reply is complete.
ReadEnd ReadEntries(mpd_connection* c, EntryGatherer& gatherer, std::size_t& budget);

// Reads the "OK" that ends a command list after its last "list_OK". Anything but the "OK"
// (false) leaves the socket out of step with the server, which the caller then drops.
bool FinishList(mpd_connection* c);

// Whether libmpdclient gave up on a line too long for it.
bool LineTooLong(mpd_connection* c);

// Whether the request failed because the server hung up (closed or reset the socket) with
// nothing of a reply line left unread in libmpdclient's buffer. Takes what is there: only
// for a connection about to be dropped.
bool HungUpUnanswered(mpd_connection* c);

// Moves what libmpdclient read from the socket beyond the last reply into `reader`, which
// reads on from there.
void TakeReadAhead(mpd_connection* c, LineReader& reader);

}  // namespace mpd
