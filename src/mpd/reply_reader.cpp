#include "mpd/reply_reader.h"

#include <mpd/async.h>
#include <mpd/client.h>

#include <cerrno>
#include <string_view>

namespace mpd {

ReadEnd ReadEntries(mpd_connection* c, EntryGatherer& gatherer, std::size_t& budget) {
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    std::string_view key = pair->name;
    std::string_view value = pair->value;
    const std::size_t size = key.size() + value.size();
    if (size > budget) {
      mpd_return_pair(c, pair);
      return ReadEnd::kTooLarge;
    }
    budget -= size;
    gatherer.Pair(key, value);
    mpd_return_pair(c, pair);
  }
  if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) return ReadEnd::kFailed;
  gatherer.End();
  return ReadEnd::kComplete;
}

// Not mpd_response_finish: on a server that sends pairs and then garbage there, it trips over
// an assertion of libmpdclient's and aborts the program.
bool FinishList(mpd_connection* c) {
  if (!mpd_response_next(c)) return false;
  bool extra = false;
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    extra = true;
    mpd_return_pair(c, pair);
  }
  return !extra && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS;
}

bool LineTooLong(mpd_connection* c) {
  // libmpdclient's buffer holds 4 KiB; a longer line is "malformed" to it.
  return mpd_connection_get_error(c) == MPD_ERROR_MALFORMED &&
         std::string_view(mpd_connection_get_error_message(c)).find("too large") !=
             std::string_view::npos;
}

bool HungUpUnanswered(mpd_connection* c) {
  const enum mpd_error code = mpd_connection_get_error(c);
  const int cause = code == MPD_ERROR_SYSTEM ? mpd_connection_get_system_error(c) : 0;
  // Writing to a socket the server closed resets it: the next read says so.
  if (code != MPD_ERROR_CLOSED && cause != EPIPE && cause != ECONNRESET) return false;
  char byte = 0;
  return mpd_async_recv_raw(mpd_connection_get_async(c), &byte, 1) == 0;
}

void TakeReadAhead(mpd_connection* c, LineReader& reader) {
  // What libmpdclient read ahead comes first (between whole replies there is nothing).
  char early[4096];
  while (const std::size_t n = mpd_async_recv_raw(mpd_connection_get_async(c), early, sizeof early))
    reader.Push(early, n);
}

}  // namespace mpd
